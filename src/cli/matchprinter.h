#pragma once

#include "scansink.h"

#include <QByteArray>

// Writes each match as "number<TAB>catalog<TAB>record" to standard output, numbered across catalogs,
// in large writes; or only counts them.
class MatchPrinter final : public ScanSink
{
public:
    explicit MatchPrinter(bool countOnly);
    ~MatchPrinter() override;
    MatchPrinter(const MatchPrinter&) = delete;
    MatchPrinter& operator=(const MatchPrinter&) = delete;

    // A tab, line break or backslash in the name is written as \t, \n, \r or \\, so that each match
    // stays one line of three tab-separated fields.
    void setCatalogName(const QByteArray& name);
    // Each match line starts with the record's line number in its catalog and a tab.
    void setLineNumbers(bool on) { m_lineNumbers = on; }
    qint64 matchCount() const { return m_matchCount; }
    // Writes what is buffered; false when standard output refused it.
    bool flush();

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool wantsRecords() const override { return !m_countOnly; }

private:
    bool m_countOnly;
    bool m_lineNumbers = false;
    qint64 m_matchCount = 0;
    QByteArray m_catalogName;
    QByteArray m_output;
};
