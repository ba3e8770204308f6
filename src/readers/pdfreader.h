#pragma once

#include "catalogreader.h"

#include <QString>

// A PDF through poppler's C++ interface: each page's text laid out as it is printed (the page's
// columns side by side on one line, lines in reading order from the top), pages one after
// another, each text line a record. Nothing in the file is run or fetched.
class PdfReader final
{
public:
    PdfReader(const QString& path, CatalogTextSink& sink);
    ConversionOutcome convert();

private:
    bool writePageText(const std::string& text);

    QString m_path;
    CatalogTextSink& m_sink;
};
