#pragma once

#include "catalogreader.h"
#include "catalogsections.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a reader's text into the cache, all or nothing (a file of its own beside the text's place,
// renamed into it when complete), counting its lines so the sections know where they start, and
// stopping the reader when the user aborts, or when what the conversion writes (its text and the
// scratch copies of nested members) would pass the catalog's expansion limit, or when the system
// refuses a write; errorString() then gives the system's own reason.
class ConversionWriter final : public CatalogTextSink
{
public:
    // done of total bytes read; false to abort.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    enum class Stop
    {
        None,
        Aborted,
        TooLarge,
        WriteError,
    };

    ConversionWriter(const QString& textPath, qint64 expansionLimit, Progress progress);
    ~ConversionWriter() override;
    ConversionWriter(const ConversionWriter&) = delete;
    ConversionWriter& operator=(const ConversionWriter&) = delete;

    // Makes the cache folder when it is missing, and the file the text is written to.
    bool open();
    // Puts the text in place; false (errorString() says why) when it could not be completed.
    bool commit();
    // Removes what was written.
    void cancel();

    Stop stop() const { return m_stop; }
    // The system's reason a write failed, as the system words it.
    QString errorString() const { return m_error; }
    // Bytes written so far, text and scratch copies together.
    qint64 written() const { return m_written; }
    const CatalogSections& sections() const { return m_sections; }

    bool write(const char* data, qint64 size) override;
    void beginSection(const QString& member, const QString& sheet) override;
    bool progress(qint64 done, qint64 total) override;
    qint64 expansionLimit() const override { return m_limit; }
    QString scratchFolder() const override;
    bool writeScratch(qint64 size) override;

private:
    bool spend(qint64 size);
    bool flush();
    bool fail(int error);
    void closeAndRemove();

    QString m_textPath;
    QByteArray m_partPath; // the file being written, until it is renamed into place
    int m_fd = -1;
    QString m_error;
    QByteArray m_buffer;
    qint64 m_limit;
    qint64 m_written = 0;
    qint64 m_lines = 0;
    char m_lastByte = '\n';
    Progress m_progress;
    CatalogSections m_sections;
    Stop m_stop = Stop::None;
};
