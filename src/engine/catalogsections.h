#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Where the sheets of a converted workbook, or the members of an archive, begin in its text: a
// record's line in the text file tells its sheet or member and its row there, so a result says
// "book.xlsx, sheet Prices, row 12" and an archive's match is shown as "archive.zip/member.txt".
class CatalogSections final
{
public:
    struct Section
    {
        qint64 firstLine = 1;
        QString member; // an archive member's name, only a label
        QString sheet;
    };

    void add(qint64 firstLine, const QString& member, const QString& sheet);
    bool isEmpty() const { return m_sections.empty(); }
    bool hasMembers() const;
    const std::vector<Section>& list() const { return m_sections; }

    // The section holding line (of the text file), null before the first one.
    const Section* at(qint64 line) const;
    // line's number within its section (its row in its sheet); line itself outside any section.
    qint64 localLine(qint64 line) const;
    // "catalog/member" for a line in an archive member, else catalog.
    QString displayName(const QString& catalog, qint64 line) const;
    // "sheet Prices, row 12", "member a.txt, line 3", "archive member b.xlsx, sheet S, row 2"; empty
    // outside any section.
    QString describe(qint64 line) const;

private:
    std::vector<Section> m_sections;
};
