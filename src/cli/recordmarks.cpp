/*
 * Finds the highlighted spans in a decoded record and converts their UTF-16 positions into byte
 * ranges of the raw record, for colouring, and code-point ranges, for JSON. unitOffsets maps each
 * UTF-16 unit to its offset in the chosen measure, and placed looks up each span's start and end
 * in that table.
 */
#include "recordmarks.h"

#include "recordtext.h"

#include <vector>

namespace {

// offsets[i]: where UTF-16 unit i of text starts when counted in the given measure (one entry past
// the end too). A surrogate pair's second unit shares the first's offset plus its width.
template <typename Width> std::vector<qsizetype> unitOffsets(QStringView text, Width width)
{
    std::vector<qsizetype> offsets;
    offsets.reserve(size_t(text.size()) + 1);
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.push_back(at);
        const QChar c = text[i];
        // For "a😀" in UTF-8: unit 0 is at 0, units 1 and 2 (the pair) are both at 1, and the end
        // entry is 5; a span {1, 2} becomes byte range {1, 4}.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            offsets.push_back(at);
            at += width(true);
            ++i;
        } else {
            at += width(false, c.unicode());
        }
    }
    // The extra entry past the end lets a span reaching the end of the text look up its end
    // offset.
    offsets.push_back(at);
    return offsets;
}

QList<RecordMarks::Range> placed(const std::vector<qsizetype>& offsets, const QList<HighlightSpan>& spans)
{
    QList<RecordMarks::Range> ranges;
    ranges.reserve(spans.size());
    for (const HighlightSpan& span : spans) {
        const qsizetype start = offsets[size_t(span.start)];
        // The length is the difference of the end and start offsets, so it counts the span's units
        // in the chosen measure.
        ranges.append({start, offsets[size_t(span.end())] - start});
    }
    return ranges;
}

} // namespace

RecordMarks::RecordMarks(const KeywordSnapshot& keywords, const SynonymTable& synonyms)
    : m_highlighter(keywords, synonyms)
{
}

RecordMarks::Marked RecordMarks::mark(QByteArrayView record) const
{
    Marked marked;
    marked.text = RecordText::decode(record);
    marked.spans = m_highlighter.spans(marked.text);
    marked.bytes = inBytes(record, marked.text, marked.spans);
    marked.characters = inCharacters(marked.text, marked.spans);
    return marked;
}

QList<RecordMarks::Range> RecordMarks::byteRanges(QByteArrayView record) const
{
    const QString text = RecordText::decode(record);
    return inBytes(record, text, m_highlighter.spans(text));
}

QList<RecordMarks::Range> RecordMarks::inBytes(QByteArrayView record, QStringView text,
                                               const QList<HighlightSpan>& spans)
{
    if (spans.isEmpty())
        return {};
    if (!RecordText::isUtf8(record)) {
        // Windows-1252: every byte is one character of the basic plane.
        QList<Range> ranges;
        for (const HighlightSpan& span : spans)
            ranges.append({span.start, span.length});
        return ranges;
    }
    const auto utf8Width = [](bool pair, char16_t unit = 0) -> qsizetype {
        if (pair)
            return 4;
        // UTF-8 width of one basic-plane unit: for example 'a' takes 1 byte, 'é' (U+00E9) 2, '€'
        // (U+20AC) 3.
        return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    };
    return placed(unitOffsets(text, utf8Width), spans);
}

QList<RecordMarks::Range> RecordMarks::inCharacters(QStringView text, const QList<HighlightSpan>& spans)
{
    if (spans.isEmpty())
        return {};
    // Width 1 for a single unit and for a whole surrogate pair makes the offsets count code
    // points.
    const auto one = [](bool, char16_t = 0) -> qsizetype { return 1; };
    return placed(unitOffsets(text, one), spans);
}
