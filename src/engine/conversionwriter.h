#pragma once

#include "catalogreader.h"
#include "catalogsections.h"

#include <QByteArray>
#include <QSaveFile>

#include <functional>

// Writes a reader's text into the cache, all or nothing (QSaveFile: the text appears only when
// complete), counting its lines so the sections know where they start, and stopping the reader
// when the user aborts or the text outgrows the catalog's expansion limit.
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
    ConversionWriter(const ConversionWriter&) = delete;
    ConversionWriter& operator=(const ConversionWriter&) = delete;

    bool open();
    // Puts the text in place; false (errorString() says why) when it could not be completed.
    bool commit();
    void cancel();

    Stop stop() const { return m_stop; }
    QString errorString() const { return m_file.errorString(); }
    const CatalogSections& sections() const { return m_sections; }

    bool write(const char* data, qint64 size) override;
    void beginSection(const QString& member, const QString& sheet) override;
    bool progress(qint64 done, qint64 total) override;
    qint64 expansionLimit() const override { return m_limit; }
    QString scratchFolder() const override;

private:
    bool flush();

    QSaveFile m_file;
    QByteArray m_buffer;
    qint64 m_limit;
    qint64 m_written = 0;
    qint64 m_lines = 0;
    char m_lastByte = '\n';
    Progress m_progress;
    CatalogSections m_sections;
    Stop m_stop = Stop::None;
};
