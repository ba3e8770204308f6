/*
 * Wraps text into column-wide lines using only per-character advances. A 256-entry table, filled
 * at construction, covers Latin-1. Other characters, with surrogate pairs joined, are measured
 * once and then cached in a hash. One templated loop serves both QStringView text and raw ASCII
 * bytes, and reports each line as a start and a length.
 */
#include "textwrap.h"

#include <QString>

TextWrap::TextWrap(Advance advance) : m_advance(std::move(advance))
{
    for (int c = 0; c < 256; ++c) {
        const QChar ch(c);
        m_latin1[size_t(c)] = m_advance(QStringView(&ch, 1));
    }
}

double TextWrap::advanceAt(QStringView text, qsizetype index, qsizetype& units) const
{
    const QChar ch = text[index];
    units = 1;
    if (ch.unicode() < 256)
        return m_latin1[ch.unicode()];
    char32_t code = ch.unicode();
    // A lone high surrogate, or one at the end of the text, is measured by itself as one unit.
    if (ch.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        units = 2;
        code = QChar::surrogateToUcs4(ch, text[index + 1]);
    }
    auto found = m_others.constFind(code);
    if (found == m_others.constEnd())
        found = m_others.insert(code, m_advance(text.mid(index, units)));
    return *found;
}

namespace {

// advanceAt(i, units) gives the width of the character at i and how many units it takes.
template <typename Text, typename AdvanceAt, typename OnLine>
void wrapWith(Text text, double width, const AdvanceAt& advanceAt, const OnLine& line)
{
    qsizetype start = 0;
    qsizetype afterSpace = -1; // where the current line may break
    double used = 0;
    double usedAtSpace = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 1;
        const double advance = advanceAt(i, units);
        // The i > start test gives every line at least one character, so a character wider than
        // the column still moves the loop forward.
        if (used + advance > width && i > start) {
            if (afterSpace > start) {
                line(start, afterSpace - start);
                start = afterSpace;
                // The characters after the space carry over to the next line, so their width stays
                // counted. For example, used 12 with usedAtSpace 8 leaves 4.
                used -= usedAtSpace;
            } else {
                line(start, i - start);
                start = i;
                used = 0;
            }
            afterSpace = -1;
            usedAtSpace = 0;
            continue;
        }
        used += advance;
        i += units;
        if (text[i - units] == ' ') {
            afterSpace = i;
            usedAtSpace = used;
        }
    }
    // Empty text still yields one empty line, so lineCount never returns 0.
    if (start < text.size() || text.isEmpty())
        line(start, text.size() - start);
}

} // namespace

void TextWrap::wrap(QStringView text, double width,
                    const std::function<void(qsizetype, qsizetype)>& line) const
{
    wrapWith(
        text, width, [&](qsizetype i, qsizetype& units) { return advanceAt(text, i, units); }, line);
}

int TextWrap::lineCount(QStringView text, double width) const
{
    int lines = 0;
    wrap(text, width, [&lines](qsizetype, qsizetype) { ++lines; });
    return lines;
}

int TextWrap::asciiLineCount(QByteArrayView text, double width) const
{
    // Most records fit their column: one sum of advances says so.
    double total = 0;
    uchar high = 0;
    for (const char c : text) {
        total += m_latin1[uchar(c)];
        high |= uchar(c);
    }
    // The OR of all bytes has bit 7 set exactly when some byte is not ASCII.
    if (high >= 0x80)
        return -1;
    if (total <= width)
        return 1;
    int lines = 0;
    wrapWith(
        text, width, [&](qsizetype i, qsizetype&) { return m_latin1[uchar(text[i])]; },
        [&lines](qsizetype, qsizetype) { ++lines; });
    return lines;
}
