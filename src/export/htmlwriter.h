#pragma once

#include "tablewriter.h"

// An HTML5 document in UTF-8 holding one table: caption rows as header cells, every cell's text
// escaped, blanks and TABs kept as they are (white-space: pre-wrap), and a cell a spreadsheet would
// run as a formula written with FormulaGuard's apostrophe. As a fragment (for appending to a page)
// it writes the table alone, in the characters the page's bytes can hold: what the encoding lacks
// becomes a character reference (&#8364;).
class HtmlWriter final : public TableWriter
{
public:
    enum class Part
    {
        Document,
        TableOnly
    };
    enum class Encoding
    {
        Utf8,
        Windows1252,
        // Any other page: ASCII holds the same characters in every charset a page may declare.
        Ascii
    };

    explicit HtmlWriter(Part part = Part::Document, Encoding encoding = Encoding::Utf8)
        : m_part(part), m_encoding(encoding)
    {
    }

    bool write(const TableSource& table, QFileDevice& file) override;

private:
    Part m_part;
    Encoding m_encoding;
};
