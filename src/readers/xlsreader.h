#pragma once

#include "catalogreader.h"

#include <QByteArray>
#include <QString>

// An Excel 97-2003 workbook (.xls): the BIFF8 records of the "Workbook" stream in its OLE2
// compound file (or the BIFF5 records of an Excel 5 or 95 workbook's "Book" stream). Each worksheet in
// workbook order, each row a record, each cell as the office suites show it: numbers through the number
// format of the cell's XF record, booleans as TRUE or FALSE, errors as #DIV/0! and the like, formulas by the
// result the workbook keeps for them.
class XlsReader final
{
public:
    XlsReader(const QString& path, const QString& member, CatalogTextSink& sink);
    ConversionOutcome convert();

private:
    enum class Stream
    {
        Read,
        Missing,   // no workbook stream: some other OLE2 file
        Encrypted, // an encrypted Office file of the zip kind, kept in an OLE2 file
        Damaged,
    };

    Stream readStream();
    ConversionOutcome convertStream();

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    QByteArray m_stream;
    QString m_reason;
};
