#pragma once

#include <QByteArray>
#include <QByteArrayView>

// How the text of a workbook's XML is read as values: cell numbers, indexes and counts, and the
// _xHHHH_ escapes by which an Excel workbook writes the characters XML cannot hold.
class SheetValues final
{
public:
    // Decodes the _xHHHH_ escapes of text from `from` on, in place: each is the UTF-16 code unit
    // HHHH (a pair of escaped surrogates one character, a lone one U+FFFD); "_x005F_" is how a
    // workbook writes an underscore that would otherwise begin an escape.
    static void decodeEscapes(QByteArray& text, qsizetype from = 0);

    // A cell's number as QString::toDouble reads it.
    static double numberOf(QByteArrayView value, bool* ok);
    // An integer as QByteArrayView::toLongLong reads it (which also takes signs and spaces).
    static qint64 integerOf(QByteArrayView text, bool* ok = nullptr);
    static int smallIntegerOf(QByteArrayView text);
    // An index or a count written as digits alone (XML white space around them allowed): its value,
    // or -1 when it is not such a number; Overflow when its digits pass what a qint64 holds.
    static constexpr qint64 Overflow = -2;
    static qint64 countOf(QByteArrayView text);
};
