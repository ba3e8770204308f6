#pragma once

#include "catalogreader.h"

#include <QString>
#include <QStringList>

#include <string>

// A PDF through poppler's C++ interface: each page's text laid out as it is printed (the page's
// columns side by side on one line, lines in reading order from the top), pages one after
// another, each text line a record. Nothing in the file is run or fetched. A PDF whose pages
// cannot all be found (a page tree that loops, objects that refer to themselves) is refused as
// damaged, with what is wrong in words a user understands, never read as an empty catalog.
class PdfReader final
{
public:
    PdfReader(const QString& path, CatalogTextSink& sink);
    ConversionOutcome convert();

private:
    bool writePageText(const std::string& text);
    // What the library's complaints so far say is wrong, or what is given when they say nothing known.
    QString damage(const QString& otherwise) const;
    ConversionOutcome damaged(const QString& reason) const;

    QString m_path;
    CatalogTextSink& m_sink;
    QStringList m_complaints;
};
