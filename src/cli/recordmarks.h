#pragma once

#include "matchhighlighter.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// The parts of a printed record that made it match, found as the window's grid finds the ones it
// highlights, and placed in the record's own bytes (for colour) or in its characters (for JSON).
class RecordMarks final
{
public:
    RecordMarks(const KeywordSnapshot& keywords, const SynonymTable& synonyms);

    struct Range
    {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    struct Marked
    {
        QString text;               // the record as shown: UTF-8, else Windows-1252
        QList<HighlightSpan> spans; // the marked parts in UTF-16 units of text
        QList<Range> bytes;         // the same parts in the record's bytes
        QList<Range> characters;    // and in characters (code points) of text
    };

    Marked mark(QByteArrayView record) const;
    // Only the marked parts in the record's bytes.
    QList<Range> byteRanges(QByteArrayView record) const;

    // The highlight spans of text (UTF-16 units of the record decoded) placed in the record's bytes
    // and in code points. A Windows-1252 record has one byte a character.
    static QList<Range> inBytes(QByteArrayView record, QStringView text, const QList<HighlightSpan>& spans);
    static QList<Range> inCharacters(QStringView text, const QList<HighlightSpan>& spans);

private:
    MatchHighlighter m_highlighter;
};
