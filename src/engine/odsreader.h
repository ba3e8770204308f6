#pragma once

#include "archiveinput.h"
#include "catalogreader.h"

#include <QString>

class QXmlStreamReader;
class SheetRow;

// An OpenDocument spreadsheet (.ods): each table in document order, each row a record, each cell
// as the sheet shows it (its displayed paragraphs; else its value). Repeated rows and cells are
// written out, except the empty ones a sheet ends with. content.xml is read with a streaming XML
// reader.
class OdsReader final
{
public:
    OdsReader(const QString& path, const QString& member, CatalogTextSink& sink,
              ArchiveInput::Budget& budget);
    ConversionOutcome convert();

private:
    bool readContent(QXmlStreamReader& xml, ArchiveInput& input);
    bool readRow(QXmlStreamReader& xml, QByteArray& text);
    QString cellText(QXmlStreamReader& xml);
    ConversionOutcome failure(const QString& why) const;

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    ArchiveInput::Budget& m_budget;
    bool m_stopped = false;
};
