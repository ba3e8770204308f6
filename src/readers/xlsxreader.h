#pragma once

#include "archiveinput.h"
#include "catalogreader.h"
#include "xlsxsharedstrings.h"
#include "xlsxstyles.h"

#include <QHash>
#include <QString>

#include <vector>

class QXmlStreamReader;

// An Excel workbook (.xlsx, .xlsm): each worksheet in workbook order, each row a record, each cell
// as the sheet shows it (shared and inline strings, numbers in their number format, a formula's
// cached value, never the formula). Every part is read with a streaming XML reader: no part is
// ever held as a tree, and the sheets go straight to the text. The worksheets and the shared
// strings, nearly all of a workbook's bytes, are read by expat as UTF-8 bytes; the small parts
// (workbook, relations, styles) by QXmlStreamReader.
class XlsxReader final
{
public:
    XlsxReader(const QString& path, const QString& member, CatalogTextSink& sink,
               ArchiveInput::Budget& budget);
    ConversionOutcome convert();

private:
    struct Sheet
    {
        QString name;
        QString part;
    };

    bool readParts();
    void readWorkbook(QXmlStreamReader& xml);
    void readRelations(QXmlStreamReader& xml);
    bool readSharedStrings(ArchiveInput& input);
    bool convertSheet(const Sheet& sheet);
    bool readSheet(ArchiveInput& input, const QString& part);
    ConversionOutcome failure(const QString& why) const;

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    ArchiveInput::Budget& m_budget;
    std::vector<Sheet> m_sheets;
    QHash<QString, QString> m_relations; // id -> part
    XlsxStyles m_styles;
    XlsxSharedStrings m_strings;
    bool m_date1904 = false;
    QString m_sheetName; // of the sheet being read
    QString m_error;
    QString m_damage; // a sentence's end saying what in a sheet is damaged, when that stopped it
    bool m_stopped = false;
};
