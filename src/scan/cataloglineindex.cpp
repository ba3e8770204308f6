#include "cataloglineindex.h"

#include "bytescan.h"
#include "catalogfile.h"
#include "catalogscan.h"
#include "readbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char Lf = '\n';

// The thread's read buffer (page-aligned, kept from one pass to the next), for one pass.
struct BorrowedBuffer
{
    explicit BorrowedBuffer(size_t size) : buffer(ReadBuffer::borrow(size)) {}
    ~BorrowedBuffer() { ReadBuffer::giveBack(std::move(buffer)); }
    BorrowedBuffer(const BorrowedBuffer&) = delete;
    BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;
    char* data() const { return buffer.data(); }

    ReadBuffer buffer;
};

} // namespace

// Where the records of the file are: the record ends before each block, where the data ends.
struct CatalogLineIndex::Layout
{
    std::vector<qint64> endsBefore; // delimiters before the start of block b (b * BlockSize)
    qint64 dataEnd = 0;             // the first Ctrl-Z, or the file's size
    qint64 lineCount = 0;
};

namespace {

// The indexes of the last few catalogs viewed: going back to a catalog just viewed costs no pass.
// Used from the window's thread only.
using CachedLayout = std::pair<CatalogStamp, std::shared_ptr<const void>>;
constexpr size_t CacheSize = 4;

std::list<CachedLayout>& layoutCache()
{
    static std::list<CachedLayout> cache;
    return cache;
}

} // namespace

CatalogLineIndex::CatalogLineIndex(const CatalogStamp& stamp)
    : m_stamp(stamp), m_rules(stamp.lineDelimiter, stamp.maxLineLength)
{
    m_file = std::make_unique<CatalogFile>(stamp.path);
    if (!m_file->isOpen()) {
        m_status = Status::CannotOpen;
        m_error = m_file->problem() == CatalogFile::Problem::CannotOpen ? m_file->error() : 0;
        return;
    }
    const CatalogStamp now = CatalogStamp::ofOpenFile(stamp.path, m_file->handle(), {});
    if (now.size != stamp.size || now.modified != stamp.modified || now.changed != stamp.changed) {
        m_status = Status::Changed;
        return;
    }
    auto& cache = layoutCache();
    const auto cached = std::find_if(cache.begin(), cache.end(),
                                     [&](const CachedLayout& entry) { return entry.first == stamp; });
    if (cached != cache.end()) {
        m_layout = std::static_pointer_cast<const Layout>(cached->second);
        cache.splice(cache.begin(), cache, cached);
        return;
    }
    auto layout = std::make_shared<Layout>();
    if (!build(*layout))
        return;
    m_layout = layout;
    cache.emplace_front(stamp, layout);
    if (cache.size() > CacheSize)
        cache.pop_back();
}

CatalogLineIndex::~CatalogLineIndex() = default;

void CatalogLineIndex::clearCache()
{
    layoutCache().clear();
}

qint64 CatalogLineIndex::lineCount() const
{
    return m_layout ? m_layout->lineCount : 0;
}

bool CatalogLineIndex::unchanged() const
{
    const CatalogStamp now = CatalogStamp::ofPathNow(m_stamp);
    return now.size == m_stamp.size && now.modified == m_stamp.modified && now.changed == m_stamp.changed;
}

bool CatalogLineIndex::readAt(qint64 offset, char* buffer, qint64 size, qint64* got) const
{
    *got = 0;
    while (*got < size) {
        const ssize_t n = ::pread(m_file->handle(), buffer + *got, size_t(size - *got), offset + *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_status = Status::ReadError;
            m_error = errno ? errno : EIO;
            return false;
        }
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

// The fast pass: the delimiters of each block counted (the scan's own LF count for the usual
// delimiter), up to the first Ctrl-Z.
bool CatalogLineIndex::build(Layout& layout) const
{
    const BorrowedBuffer buffer{size_t(BlockSize)};
    ::posix_fadvise(m_file->handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    qint64 ends = 0;
    bool tailHoldsText = false; // the bytes after the last delimiter hold some of a record
    qint64 offset = 0;
    layout.dataEnd = m_stamp.size;
    layout.endsBefore.reserve(size_t(m_stamp.size / BlockSize + 1));
    while (offset < layout.dataEnd) {
        qint64 got = 0;
        if (!readAt(offset, buffer.data(), BlockSize, &got))
            return false;
        if (got == 0)
            break; // the file was cut short while it was read
        layout.endsBefore.push_back(ends);
        const char* begin = buffer.data();
        const char* end = RecordReader::DataEnd(begin, begin + got);
        if (end != begin + got)
            layout.dataEnd = offset + (end - begin);
        const char* lastDelimiter = nullptr;
        if (m_stamp.lineDelimiter == Lf) {
            ends += ByteScan::CountLines(begin, end);
            lastDelimiter = static_cast<const char*>(memrchr(begin, Lf, size_t(end - begin)));
        } else {
            for (const char* p = m_rules.findDelimiter(begin, end); p;
                 p = m_rules.findDelimiter(p + 1, end)) {
                ++ends;
                lastDelimiter = p;
            }
        }
        if (lastDelimiter)
            tailHoldsText = m_rules.holdsRecordBytes(lastDelimiter + 1, end);
        else if (!tailHoldsText)
            tailHoldsText = m_rules.holdsRecordBytes(begin, end);
        offset += got;
    }
    layout.dataEnd = std::min(layout.dataEnd, offset);
    layout.lineCount = ends + (tailHoldsText ? 1 : 0);
    return true;
}

qint64 CatalogLineIndex::lineStart(qint64 line) const
{
    Q_ASSERT(m_layout && line >= 1 && line <= m_layout->lineCount);
    if (line <= 1)
        return 0;
    // Line n starts after the (n - 1)-th delimiter: in the last block with fewer ends before it.
    const qint64 wanted = line - 1;
    const auto& ends = m_layout->endsBefore;
    const size_t block = size_t(std::lower_bound(ends.begin(), ends.end(), wanted) - ends.begin()) - 1;
    const qint64 offset = qint64(block) * BlockSize;
    const BorrowedBuffer buffer{size_t(BlockSize)};
    qint64 got = 0;
    if (!readAt(offset, buffer.data(), std::min(BlockSize, m_layout->dataEnd - offset), &got))
        return -1;
    const char* p = buffer.data();
    const char* end = p + got;
    for (qint64 left = wanted - ends[block]; left > 0; --left) {
        p = m_rules.findDelimiter(p, end);
        Q_ASSERT(p);
        if (!p)
            return -1;
        ++p;
    }
    return offset + (p - buffer.data());
}

CatalogLineIndex::Window CatalogLineIndex::window(qint64 line, int before, int after, qint64 byteBudget) const
{
    Window window;
    if (!m_layout || line < 1 || line > m_layout->lineCount)
        return window;
    const qint64 target = lineStart(line);
    qint64 first = std::max<qint64>(1, line - before);
    qint64 start = lineStart(first);
    // Long lines before the target: fewer of them, halving the distance until the budget holds.
    while (target >= 0 && start >= 0 && target - start > byteBudget && first < line) {
        first = line - (line - first) / 2;
        start = lineStart(first);
    }
    if (target < 0 || start < 0)
        return window;
    window.firstLine = first;
    const qint64 last = std::min(m_layout->lineCount, line + after);
    if (readLines(start, target + byteBudget, last - first + 1, window) < 0)
        window.lines.clear();
    return window;
}

// Reads up to `wanted` lines from offset (a line start) into window.lines, beginning no line past
// stopAfter; returns the number read, -1 on a read error.
qint64 CatalogLineIndex::readLines(qint64 offset, qint64 stopAfter, qint64 wanted, Window& window) const
{
    const BorrowedBuffer buffer{size_t(BlockSize)};
    RecordReader reader(m_stamp.lineDelimiter, m_stamp.maxLineLength);
    RecordReader::Record record;
    qint64 position = offset;
    while (qint64(window.lines.size()) < wanted && position < m_layout->dataEnd) {
        qint64 got = 0;
        if (!readAt(position, buffer.data(), std::min(BlockSize, m_layout->dataEnd - position), &got))
            return -1;
        if (got == 0)
            break;
        reader.beginRegion(buffer.data(), buffer.data() + got);
        while (reader.next(&record)) {
            window.lines.push_back(record.text.toByteArray());
            const qint64 after = position + (record.next - buffer.data());
            if (qint64(window.lines.size()) == wanted || after > stopAfter)
                return qint64(window.lines.size());
        }
        position += got;
        if (position > stopAfter + BlockSize)
            break; // a line far too long to read to its end: it is shown cut
    }
    // The last line has no delimiter.
    if (qint64(window.lines.size()) < wanted && position >= m_layout->dataEnd && reader.finish(&record))
        window.lines.push_back(record.text.toByteArray());
    return qint64(window.lines.size());
}
