#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <vector>

class BufferedOutput;

// A zip archive written front to back, each entry deflated as it is handed over (so an entry of
// any size streams through a small buffer), its CRC and sizes in a data descriptor after it and in
// the central directory at the end. Sizes and offsets beyond 4 GiB take the zip64 forms.
class ZipWriter final
{
public:
    explicit ZipWriter(BufferedOutput& out);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void beginEntry(const QByteArray& name);
    void write(QByteArrayView bytes);
    void endEntry();
    // The central directory; the archive is complete once the output is flushed.
    void finish();

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };
    struct Deflater;

    void put(QByteArrayView bytes);
    void deflatePending(bool finish);

    BufferedOutput& m_out;
    std::unique_ptr<Deflater> m_deflater;
    std::vector<Entry> m_entries;
    QByteArray m_pending;
    QByteArray m_compressed;
    quint64 m_position = 0;
};
