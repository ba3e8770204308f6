#pragma once

#include "tablewriter.h"

// An HTML5 document in UTF-8 holding one table: caption rows as header cells, every cell's text
// escaped. As a fragment (for appending to a page) it writes the table alone.
class HtmlWriter final : public TableWriter
{
public:
    enum class Part
    {
        Document,
        TableOnly
    };

    explicit HtmlWriter(Part part = Part::Document) : m_part(part) {}

    bool write(const TableSource& table, QFileDevice& file) override;

private:
    Part m_part;
};
