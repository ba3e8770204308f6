#pragma once

#include "archiveinput.h"
#include "catalogreader.h"
#include "sheetnumberformat.h"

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

    enum class CellType
    {
        Number,
        SharedString,
        Boolean,
        Other, // text as it is: a formula's string, an inline string, an error, an ISO date
    };

private:
    struct Sheet
    {
        QString name;
        QString part;
    };

    bool readParts();
    void readWorkbook(QXmlStreamReader& xml);
    void readRelations(QXmlStreamReader& xml);
    void readStyles(QXmlStreamReader& xml);
    bool readSharedStrings(ArchiveInput& input);
    bool convertSheet(const Sheet& sheet);
    bool readSheet(ArchiveInput& input, const QString& part);
    // The cell as the sheet shows it; a view of the shared strings or of scratch, where a number is
    // formatted. Called from several threads at once (each with a scratch of its own).
    QByteArrayView cellText(CellType type, int style, QByteArrayView value, QByteArray& scratch) const;
    ConversionOutcome failure(const QString& why) const;

    friend struct SheetParse;
    friend struct SharedStringsParse;

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    ArchiveInput::Budget& m_budget;
    std::vector<Sheet> m_sheets;
    QHash<QString, QString> m_relations; // id -> part
    std::vector<SheetNumberFormat> m_cellFormats;
    QByteArray m_strings;               // every shared string, one after another
    std::vector<qint64> m_stringStarts; // where each begins in m_strings
    bool m_date1904 = false;
    QString m_error;
    bool m_stopped = false;
};
