#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QStringView>

#include <array>
#include <functional>

// Breaks a cell's text into lines no wider than a column, from the advance of each character
// alone, so a million records are measured in a fraction of a second. A line breaks after its last
// space when it has one, otherwise before the character that does not fit; a character wider than
// the whole column gets a line of its own.
class TextWrap final
{
public:
    // advance(text) is the width of one character (one or two UTF-16 units).
    using Advance = std::function<double(QStringView)>;

    explicit TextWrap(Advance advance);

    // The lines of text, each as (start, length) into it, through line(start, length).
    void wrap(QStringView text, double width, const std::function<void(qsizetype, qsizetype)>& line) const;
    int lineCount(QStringView text, double width) const;
    // The same for stored bytes, measured without decoding or copying them when they are ASCII
    // (and so read as themselves); -1 when they are not.
    int asciiLineCount(QByteArrayView text, double width) const;

private:
    double advanceAt(QStringView text, qsizetype index, qsizetype& units) const;

    Advance m_advance;
    std::array<double, 256> m_latin1{}; // the common case, looked up without hashing
    mutable QHash<char32_t, double> m_others;
};
