#pragma once

#include "scansink.h"
#include "terminalcolors.h"

#include <QByteArray>
#include <QString>

class RecordMarks;

// Writes each match as "number<TAB>catalog<TAB>record" to standard output, numbered across catalogs,
// in large writes; or only counts them. Other layouts: the catalogs that hold a match, one a line
// (-l), or one JSON object a match (--json).
class MatchPrinter final : public ScanSink
{
public:
    enum class Layout
    {
        Lines,
        CatalogPaths,
        Json
    };

    explicit MatchPrinter(bool countOnly);
    ~MatchPrinter() override;
    MatchPrinter(const MatchPrinter&) = delete;
    MatchPrinter& operator=(const MatchPrinter&) = delete;

    // A tab, line break or backslash in the name is written as \t, \n, \r or \\, so that each match
    // stays one line of three tab-separated fields.
    void setCatalogName(const QByteArray& name);
    // Each match line starts with the record's line number in its catalog and a tab.
    void setLineNumbers(bool on) { m_lineNumbers = on; }
    // The catalog's path as given, for the CatalogPaths layout; a new catalog starts here.
    void setCatalogPath(const QByteArray& path);
    void setLayout(Layout layout) { m_layout = layout; }
    // Lines in colour: the marked parts of each record (marks), the numbers, the catalog name and
    // the tabs between them. The Json layout needs the marks too. Both outlive the printer.
    void setColors(const TerminalColors* colors) { m_colors = colors; }
    void setMarks(const RecordMarks* marks) { m_marks = marks; }
    qint64 matchCount() const { return m_matchCount; }
    // Writes what is buffered; false when standard output refused it, now or before.
    bool flush();
    // Why standard output refused the matches (errno); 0 while it took them all.
    int writeError() const { return m_writeError; }

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    // A list of catalogs needs only to know that a record matched.
    bool wantsRecords() const override { return !m_countOnly && m_layout != Layout::CatalogPaths; }

private:
    void appendLine(QByteArrayView record, qint64 recordNumber);
    void appendNumber(qint64 number);
    void appendSeparator();

    bool m_countOnly;
    Layout m_layout = Layout::Lines;
    const TerminalColors* m_colors = nullptr;
    const RecordMarks* m_marks = nullptr;
    bool m_catalogListed = false;
    QByteArray m_catalogPath;
    QString m_catalogText; // the name as shown, for JSON
    bool m_lineNumbers = false;
    qint64 m_matchCount = 0;
    int m_writeError = 0;
    QByteArray m_catalogName;
    QByteArray m_output;
};
