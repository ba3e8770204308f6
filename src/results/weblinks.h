#pragma once

#include <QList>
#include <QStringView>

// Where a cell's text holds web addresses (http://, https://, ftp://, www., mailto:), so the grid
// can draw them as links. An address runs to the next white space; closing punctuation that
// usually ends a sentence is left out of it.
class WebLinks
{
public:
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Span&) const = default;
    };

    static QList<Span> find(QStringView text);
    // The address a found link opens: "www." gets the web's scheme, the rest are full addresses.
    static QString target(QStringView link);
};
