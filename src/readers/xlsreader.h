#pragma once

#include "catalogreader.h"

#include <QString>

// An Excel 97-2003 workbook (.xls) through libfreexl: each worksheet in workbook order, each row a
// record, each cell as libfreexl gives it (text, numbers, dates as yyyy-mm-dd). libfreexl gives no
// number formats, so a number shows as the General format shows it.
class XlsReader final
{
public:
    XlsReader(const QString& path, const QString& member, CatalogTextSink& sink);
    ConversionOutcome convert();
    // An OLE2 file with no workbook in it: an encrypted Office file keeps an "EncryptedPackage".
    static bool isEncryptedOfficeFile(const QString& path);

private:
    bool convertSheet(const void* handle, unsigned short index);

    QString m_path;
    QString m_member;
    CatalogTextSink& m_sink;
    bool m_stopped = false;
    int m_error = 0;
};
