/*
 * Writes a zip archive front to back through BufferedOutput. beginEntry writes a local header with
 * a zero CRC and sizes and opens a raw deflate stream. write gathers bytes in m_pending and
 * deflates them once PendingSize has built up. endEntry flushes the stream and writes a data
 * descriptor, and finish writes the central directory from the entries recorded on the way. Each
 * entry needs beginEntry, any writes, then endEntry, and finish comes once after the last; write
 * and endEntry act on the entry begun last.
 */
#include "zipwriter.h"

#include "bufferedoutput.h"
#include "littleendianbytes.h"

#include <QtEndian>

#include <zlib.h>

namespace {

constexpr qsizetype PendingSize = 256 * 1024;
// The largest value a 32-bit field holds; a size or offset above it takes the zip64 forms.
constexpr quint64 Max32 = 0xFFFFFFFFu;
// Deflate's fastest level: a workbook's XML is repetitive enough that it still shrinks several
// times, at a fraction of the time the default level takes.
constexpr int Level = 1;
// 1 January 1980, the earliest date a zip entry can carry; the entries need no real time.
constexpr quint16 DosDate = (0 << 9) | (1 << 5) | 1;

using Bytes = LittleEndianBytes;

} // namespace

struct ZipWriter::Deflater
{
    z_stream stream{};
    uLong crc = 0;
    bool open = false;
};

ZipWriter::ZipWriter(BufferedOutput& out) : m_out(out), m_deflater(std::make_unique<Deflater>())
{
    // Room for PendingSize plus a write of up to 64 KiB that carries the buffer past it, so such a
    // write does not make it grow.
    m_pending.reserve(PendingSize + 64 * 1024);
}

ZipWriter::~ZipWriter()
{
    // An entry begun and never ended still holds zlib's state; this frees it.
    if (m_deflater->open)
        deflateEnd(&m_deflater->stream);
}

void ZipWriter::put(QByteArrayView bytes)
{
    m_out.append(bytes);
    // Every byte of the archive goes through here, so m_position is the offset of the next byte,
    // which entry offsets and the directory's start are taken from.
    m_position += quint64(bytes.size());
}

void ZipWriter::beginEntry(const QByteArray& name)
{
    Entry entry;
    entry.name = name;
    entry.offset = m_position;
    m_entries.push_back(entry);
    // Bit 3: the CRC and sizes follow the data; bit 11: the name is UTF-8.
    Bytes header;
    // Version 20, the flags, method 8 (deflate), time 0, the date, then CRC and both sizes as 0:
    // they are not known until endEntry.
    header.u32(0x04034b50).u16(20).u16(0x0808).u16(8).u16(0).u16(DosDate).u32(0).u32(0).u32(0);
    header.u16(quint16(name.size())).u16(0);
    put(header.data);
    put(name);

    Deflater& d = *m_deflater;
    d.stream = z_stream{};
    // Raw deflate (no zlib header): negative window bits.
    deflateInit2(&d.stream, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    d.open = true;
    // The CRC's starting value, before any byte is added.
    d.crc = crc32(0, nullptr, 0);
}

void ZipWriter::write(QByteArrayView bytes)
{
    m_pending.append(bytes);
    if (m_pending.size() >= PendingSize)
        deflatePending(false);
}

void ZipWriter::deflatePending(bool finish)
{
    Deflater& d = *m_deflater;
    Entry& entry = m_entries.back();
    // The CRC and the uncompressed size cover the bytes as handed over, before deflating.
    d.crc = crc32_z(d.crc, reinterpret_cast<const Bytef*>(m_pending.constData()), size_t(m_pending.size()));
    entry.size += quint64(m_pending.size());
    d.stream.next_in = reinterpret_cast<Bytef*>(m_pending.data());
    d.stream.avail_in = uInt(m_pending.size());
    // Sized from deflateBound plus slack; if a pass still fills it, the loop below drains the
    // rest.
    m_compressed.resize(qsizetype(deflateBound(&d.stream, uLong(m_pending.size()))) + 64);
    int result = Z_OK;
    do {
        d.stream.next_out = reinterpret_cast<Bytef*>(m_compressed.data());
        d.stream.avail_out = uInt(m_compressed.size());
        result = deflate(&d.stream, finish ? Z_FINISH : Z_NO_FLUSH);
        const qsizetype produced = m_compressed.size() - qsizetype(d.stream.avail_out);
        put(QByteArrayView(m_compressed.constData(), produced));
        entry.compressedSize += quint64(produced);
    } while (d.stream.avail_in > 0 || (finish && result != Z_STREAM_END));
    m_pending.clear();
}

void ZipWriter::endEntry()
{
    deflatePending(true);
    Deflater& d = *m_deflater;
    deflateEnd(&d.stream);
    d.open = false;
    Entry& entry = m_entries.back();
    entry.crc = quint32(d.crc);
    Bytes descriptor;
    descriptor.u32(0x08074b50).u32(entry.crc);
    // The 8-byte sizes when either size passes 4 GiB; compressed size first, then uncompressed, in
    // both forms.
    if (entry.size > Max32 || entry.compressedSize > Max32)
        descriptor.u64(entry.compressedSize).u64(entry.size);
    else
        descriptor.u32(quint32(entry.compressedSize)).u32(quint32(entry.size));
    put(descriptor.data);
}

void ZipWriter::finish()
{
    const quint64 directoryStart = m_position;
    for (const Entry& entry : m_entries) {
        const bool big = entry.size > Max32 || entry.compressedSize > Max32 || entry.offset > Max32;
        Bytes extra;
        if (big) {
            // The zip64 fields, all three, stand in for the 32-bit ones, which say 0xFFFFFFFF.
            extra.u16(0x0001).u16(24).u64(entry.size).u64(entry.compressedSize).u64(entry.offset);
        }
        Bytes header;
        // Version 45 where the zip64 extra field is used, 20 otherwise.
        header.u32(0x02014b50).u16(big ? 45 : 20).u16(big ? 45 : 20).u16(0x0808).u16(8).u16(0).u16(DosDate);
        header.u32(entry.crc);
        header.u32(big ? quint32(Max32) : quint32(entry.compressedSize));
        header.u32(big ? quint32(Max32) : quint32(entry.size));
        // Name and extra lengths, then comment length, disk number, internal and external
        // attributes, all zero.
        header.u16(quint16(entry.name.size())).u16(quint16(extra.data.size())).u16(0).u16(0).u16(0).u32(0);
        header.u32(big ? quint32(Max32) : quint32(entry.offset));
        put(header.data);
        put(entry.name);
        put(extra.data);
    }
    const quint64 directorySize = m_position - directoryStart;
    // A zip64 end record and locator when the directory starts past 4 GiB or there are more than
    // 65535 entries.
    const bool big = directoryStart > Max32 || m_entries.size() > 0xFFFF;
    if (big) {
        const quint64 record = m_position;
        Bytes end64;
        // The record size, 44, counts the bytes after the size field itself.
        end64.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0);
        end64.u64(m_entries.size()).u64(m_entries.size()).u64(directorySize).u64(directoryStart);
        Bytes locator;
        // Disk 0, where the zip64 end record starts, and one disk in all.
        locator.u32(0x07064b50).u32(0).u64(record).u32(1);
        put(end64.data);
        put(locator.data);
    }
    // 0xFFFF in the entry counts sends a reader to the zip64 record.
    const quint16 count = big ? 0xFFFF : quint16(m_entries.size());
    Bytes end;
    end.u32(0x06054b50).u16(0).u16(0).u16(count).u16(count);
    end.u32(big ? quint32(Max32) : quint32(directorySize));
    end.u32(big ? quint32(Max32) : quint32(directoryStart));
    end.u16(0);
    put(end.data);
}
