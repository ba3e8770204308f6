#pragma once

#include "catalogsections.h"
#include "scansink.h"

#include <functional>

// Passes a converted catalog's matches on with each record numbered within its sheet or member
// (its row), and says when the matches move into another section, so a printer can name
// "archive.zip/member.txt".
class SectionSink final : public ScanSink
{
public:
    using SectionChange = std::function<void(const CatalogSections::Section* section)>;

    SectionSink(ScanSink& target, const CatalogSections& sections, SectionChange onChange);

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool pulse(qint64 recordCount, qint64 bytePosition) override;
    bool wantsRecords() const override;
    std::unique_ptr<MatchFilter> matchFilter() const override;

private:
    ScanSink& m_target;
    const CatalogSections& m_sections;
    SectionChange m_onChange;
    const CatalogSections::Section* m_current = nullptr;
    bool m_started = false;
};
