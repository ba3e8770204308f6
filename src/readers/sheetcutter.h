#pragma once

#include <QByteArray>

// Cuts a worksheet's XML, as it is inflated, into pieces that expat reads each on its own, side by
// side: a piece ends just before a row's start tag that follows a row's end tag, and every piece but
// the first begins with the worksheet's own start tag (its namespaces declared) and <sheetData>;
// every piece but the last ends with </sheetData> and the worksheet's end tag. A row is never cut.
// The cuts are made only where they are sure to fall between two rows of the sheet's data: in a
// UTF-8 part whose worksheet element and rows are unprefixed and whose <sheetData> has no
// attributes, before any comment, CDATA section, processing instruction or document type
// declaration ("<!", "<?" after the XML declaration), inside which a row's tags could be text.
// Otherwise, or where no row ends within a few pieces' length, the cutting stops: what is left is
// read as one stream.
class SheetCutter final
{
public:
    // Pieces of about pieceSize bytes.
    explicit SheetCutter(qsizetype pieceSize);

    // The part's next bytes.
    void add(const char* data, qsizetype size);
    // A piece cut off what was added, ready to read; empty when none is yet.
    QByteArray takePiece();
    // At the part's end, or once the cutting stopped: the rest, to be read as the last piece.
    QByteArray finish();
    // False once no more pieces will be cut.
    bool cutting() const { return m_canCut; }

private:
    bool findRoot();
    void checkMarkup(qsizetype from);

    const qsizetype m_pieceSize;
    QByteArray m_buffer;      // the piece being gathered
    qsizetype m_checked = 0;  // m_buffer is checked for "<!" and "<?" up to here
    qsizetype m_searched = 0; // and for a cut up to here
    bool m_canCut = true;
    bool m_rootFound = false;
    QByteArray m_opening; // what every piece after the first begins with
    QByteArray m_closing; // what every piece before the last ends with
};
