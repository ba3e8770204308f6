#pragma once

#include "archiveinput.h"
#include "catalogreader.h"

#include <QString>

// The readers module's CatalogReader: tells a catalog's kind by its content and hands it to the
// reader of that kind. A zip is a workbook (xl/workbook.xml), an OpenDocument spreadsheet (its
// mimetype member) or a zip of catalogs, each member that is a catalog read in turn, and so is a
// tar; a compressed stream is expanded and then known again by its content (a tar in it is read
// member by member). A member that is a catalog of another
// kind is put in a scratch file of the program's naming first: a member's name is only a label.
class CatalogReaderModule final : public CatalogReader
{
public:
    ConversionOutcome convert(const QString& path, CatalogTextSink& sink) override;

private:
    // Archives in archives are read this deep at most.
    static constexpr int MaxDepth = 4;

    ConversionOutcome convertFile(const QString& path, const QString& member, int depth);
    ConversionOutcome convertZip(const QString& path, const QString& member, int depth);
    ConversionOutcome convertMembers(const QString& path, ArchiveInput::Mode mode, const QString& prefix,
                                     int depth);
    ConversionOutcome convertStream(const QString& path, const QString& member, int depth);
    ConversionOutcome convertMember(ArchiveInput& input, QByteArray head, const QString& label, int depth);
    bool copyText(ArchiveInput& input, QByteArrayView head);
    ConversionOutcome tooLarge() const;
    ConversionOutcome readFailure(const ArchiveInput& input) const;
    ConversionOutcome scratchFailure(const QString& step, const QString& error) const;

    CatalogTextSink* m_sink = nullptr;
    ArchiveInput::Budget m_budget;
};
