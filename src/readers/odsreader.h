#pragma once

#include "archiveinput.h"
#include "catalogreader.h"

#include <QString>

// An OpenDocument spreadsheet (.ods): each table in document order, each row a record, each cell
// as the sheet shows it (its displayed paragraphs; else its value; a formula saved without its
// value shows nothing). Repeated rows and cells are written out, except the empty ones a sheet ends
// with, and up to the largest table LibreOffice holds. A spreadsheet saved with a password is
// refused as protected. content.xml is read by expat as UTF-8
// bytes, element and attribute names compared with their prefix as the file writes them.
class OdsReader final
{
public:
    OdsReader(const QString& path, const QString& member, CatalogTextSink& sink,
              ArchiveInput::Budget& budget);
    ConversionOutcome convert();

private:
    ConversionOutcome failure(const QString& why) const;
    bool isEncrypted() const;
    static ConversionOutcome protectedOutcome();

    friend struct OdsContentParse;

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    ArchiveInput::Budget& m_budget;
    bool m_stopped = false;
    bool m_rowTooLarge = false;
};
