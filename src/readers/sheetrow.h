#pragma once

#include <QByteArray>
#include <QByteArrayView>

class CatalogTextSink;

// One sheet row as a record: its cells by column, TAB between them, empty cells kept as empty
// fields in between and dropped at the end. A character that would end a record or a cell (line
// feed, CR, TAB, the Ctrl-Z that ends a text's data) becomes a space.
class SheetRow final
{
public:
    // column counts from 0, each call at a column after the last one's.
    void setCell(qint64 column, QByteArrayView text);
    bool isEmpty() const { return m_text.isEmpty(); }
    // The bytes of the row's text so far.
    qint64 size() const { return m_text.size(); }
    // Writes the row and a line feed, and starts a new row; false when the sink said stop.
    bool writeTo(CatalogTextSink& sink);
    // Appends the row and a line feed to text, and starts a new row.
    void appendTo(QByteArray& text);
    // The row's text without a line feed, and a new row begun.
    QByteArray takeText();
    // Writes count empty records; false when the sink said stop.
    static bool writeEmptyRows(CatalogTextSink& sink, qint64 count);

    // "A1" -> 0, "AB7" -> 27: the column of a cell reference; -1 when it has none.
    static qint64 columnOf(QByteArrayView reference);

private:
    QByteArray m_text;
    qint64 m_lastColumn = 0;
};
