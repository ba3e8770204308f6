#pragma once

#include <QIODevice>
#include <QString>

#include <atomic>

struct archive;
struct archive_entry;

// One pass of libarchive over a file: the members of a zip or of a tar (bare or in a gzip, xz, zstd
// or bzip2 stream), or the one stream of a gzip, xz, zstd or bzip2 file. Every byte it hands out counts
// against a budget shared by the whole catalog, so nothing (a member, a nested archive, a shared-strings
// part) can expand past the catalog's limit.
class ArchiveInput final
{
public:
    enum class Mode
    {
        Zip,
        Tar,
        Stream,
    };

    // Bytes left to expand, shared by every input of one conversion.
    struct Budget
    {
        qint64 left = 0;
        bool exceeded = false;
    };

    ArchiveInput(const QString& path, Mode mode, Budget& budget);
    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    bool open();
    // Moves to the next member; false at the end or on an error (error() is then set).
    bool next();
    // The member's name as its archive gives it: a zip's in UTF-8 when its flag says so, else in
    // code page 437; a tar's in UTF-8. Never empty for a member: one of no readable name is called
    // by its place in the archive.
    QString memberName() const;
    bool memberIsFile() const;
    bool memberIsEncrypted() const;
    // Reads the current member: bytes read, 0 at its end, -1 on an error or when the budget is spent.
    qint64 read(char* data, qint64 size);
    // Reads the rest of the current member, up to limit bytes; false on an error.
    bool readAll(QByteArray& into, qint64 limit);
    // The catalog's compressed bytes consumed so far, for progress. As of the last next() or
    // read(), so another thread may ask while one reads.
    qint64 consumed() const { return m_consumed.load(std::memory_order_relaxed); }
    QString error() const { return m_error; }
    Mode mode() const { return m_mode; }
    bool overBudget() const { return m_budget.exceeded; }

private:
    void fail();
    // What the library's error message means, in words for the user (never the library's own).
    static QString plainReason(const QString& message, int error);
    void noteConsumed();

    QString m_path;
    Mode m_mode;
    Budget& m_budget;
    archive* m_archive = nullptr;
    archive_entry* m_entry = nullptr;
    int m_index = 0; // the current member's place, from 1
    QString m_error;
    std::atomic<qint64> m_consumed = 0;
};

// The current member of an ArchiveInput as a sequential device, for QXmlStreamReader.
class ArchiveMemberDevice final : public QIODevice
{
public:
    explicit ArchiveMemberDevice(ArchiveInput& input);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ArchiveInput& m_input;
};
