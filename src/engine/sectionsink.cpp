/*
 * Wraps the sink of a converted catalog. Each match is renumbered within the section that
 * CatalogSections gives for its record, and onChange is called whenever that section differs from
 * the previous match's. refresh, pulse and the record options are passed through unchanged.
 */
#include "sectionsink.h"

SectionSink::SectionSink(ScanSink& target, const CatalogSections& sections, SectionChange onChange)
    : m_target(target), m_sections(sections), m_onChange(std::move(onChange))
{
}

void SectionSink::match(QByteArrayView record, qint64 recordNumber)
{
    const CatalogSections::Section* section = m_sections.at(recordNumber);
    // m_started makes the first match announce its section even when that section is null, which
    // equals the initial m_current.
    if (!m_started || section != m_current) {
        m_started = true;
        m_current = section;
        if (m_onChange)
            m_onChange(section);
    }
    // Example: in a section whose firstLine is 101, record 105 becomes 5; a record that falls in
    // no section keeps its own number.
    m_target.match(record, section ? recordNumber - section->firstLine + 1 : recordNumber);
}

bool SectionSink::refresh(qint64 recordCount, qint64 bytePosition)
{
    return m_target.refresh(recordCount, bytePosition);
}

bool SectionSink::pulse(qint64 recordCount, qint64 bytePosition)
{
    return m_target.pulse(recordCount, bytePosition);
}

bool SectionSink::wantsRecords() const
{
    return m_target.wantsRecords();
}

std::unique_ptr<MatchFilter> SectionSink::matchFilter() const
{
    return m_target.matchFilter();
}
