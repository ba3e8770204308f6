// The cost of the scan's own reads of a catalog, without the search: the file read whole, read()
// after read() of the scan's read size into the buffer the scan reads into, and through the map a
// large catalog is scanned by (every page touched). run.sh times `dd bs=256K` of the same file
// beside it: a read buffer that lost its alignment shows here as a read several times dearer than dd's.
// usage: tolvane-bench-readcost FILE [RUNS]
#include "catalogscan.h"
#include "mappedrange.h"
#include "readbuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One pass of reads; false when a read failed.
bool readWhole(int fd, char* buffer, size_t size, long long* total)
{
    *total = 0;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, size, at);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        at += got;
        *total += got;
    }
}

// One pass over the mapped file, a byte a page read, as the scan's first touch of each page.
unsigned touchMapped(int fd, long long size)
{
    const MappedRange map(fd, 0, size);
    unsigned sum = 0;
    for (long long at = 0; at < map.size(); at += 4096)
        sum += static_cast<unsigned char>(map.data()[at]);
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const size_t readSize = size_t(ScanOptions().readSize);
    ReadBuffer buffer = ReadBuffer::borrow(readSize);
    const unsigned offset = unsigned(reinterpret_cast<std::uintptr_t>(buffer.data()) % 4096);
    std::vector<double> reads, maps;
    long long total = 0;
    unsigned sum = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!readWhole(fd, buffer.data(), readSize, &total)) {
            std::perror("read");
            return 1;
        }
        reads.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        sum += touchMapped(fd, status.st_size);
        maps.push_back(seconds(start));
    }
    const double gib = double(total) / (1 << 30);
    std::printf("scan reads of %zu KiB (buffer at page offset %u): %.3f s, %.2f GiB/s\n", readSize / 1024,
                offset, median(reads), gib / median(reads));
    std::printf("mapped, every page touched: %.3f s, %.2f GiB/s%s\n", median(maps), gib / median(maps),
                sum == 1 ? " " : "");
    ReadBuffer::giveBack(std::move(buffer));
    ::close(fd);
    return offset % 64 == 0 ? 0 : 1;
}
