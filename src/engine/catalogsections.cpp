/*
 * Sections must be added in ascending order of first line, because at() finds a line's section by
 * binary search over that order; localLine, displayName and describe all build on at().
 */
#include "catalogsections.h"

#include <algorithm>

void CatalogSections::add(qint64 firstLine, const QString& member, const QString& sheet)
{
    // A section that holds no line gives way to the next one starting at the same line.
    if (!m_sections.empty() && m_sections.back().firstLine == firstLine)
        m_sections.pop_back();
    m_sections.push_back({firstLine, member, sheet});
}

bool CatalogSections::hasMembers() const
{
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [](const Section& s) { return !s.member.isEmpty(); });
}

const CatalogSections::Section* CatalogSections::at(qint64 line) const
{
    const auto after = std::upper_bound(m_sections.begin(), m_sections.end(), line,
                                        [](qint64 value, const Section& s) { return value < s.firstLine; });
    return after == m_sections.begin() ? nullptr : &*(after - 1);
}

qint64 CatalogSections::localLine(qint64 line) const
{
    const Section* section = at(line);
    return section ? line - section->firstLine + 1 : line;
}

QString CatalogSections::displayName(const QString& catalog, qint64 line) const
{
    const Section* section = at(line);
    return section && !section->member.isEmpty() ? catalog + u'/' + section->member : catalog;
}

QString CatalogSections::describe(qint64 line) const
{
    const Section* section = at(line);
    if (!section)
        return QString();
    const QString number = QString::number(line - section->firstLine + 1);
    // A section without a sheet is taken as an archive member, so its numbers read as lines rather
    // than rows.
    if (section->sheet.isEmpty())
        return QStringLiteral("member %1, line %2").arg(section->member, number);
    const QString inSheet = QStringLiteral("sheet %1, row %2").arg(section->sheet, number);
    // A sheet inside an archive member gets both labels, member first.
    return section->member.isEmpty() ? inSheet
                                     : QStringLiteral("member %1, %2").arg(section->member, inSheet);
}
