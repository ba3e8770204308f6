/*
 * Reads xl/sharedStrings.xml with expat into one buffer: each <si> start records its offset in
 * m_starts, the characters of its <t> text are appended to m_text, and its end tag decodes that
 * string's escapes in place from its offset. The budget is checked before each string and each run
 * of characters, and passing it stops the parse.
 */
#include "xlsxsharedstrings.h"

#include "archiveinput.h"
#include "sheetvalues.h"
#include "xmlpart.h"

#include <algorithm>

namespace {

XlsxSharedStrings& stringsOf(void* data)
{
    return *static_cast<XlsxSharedStrings*>(static_cast<XmlPart*>(data)->context());
}

} // namespace

bool XlsxSharedStrings::read(ArchiveInput& input)
{
    XmlPart part(this);
    XML_SetElementHandler(part.parser(), startElement, endElement);
    XML_SetCharacterDataHandler(part.parser(), characters);
    const bool read = part.parse(input);
    m_error = part.error();
    return read && !input.overBudget() && !m_overBudget;
}

// Values the digit-only fast path rejects: "12 " is index 12; "-3" or " -3" names no string
// (Missing), as do too many digits; anything else, such as "abc", is no index (NotANumber).
qint64 XlsxSharedStrings::otherIndex(QByteArrayView value)
{
    const qint64 index = SheetValues::countOf(value);
    if (index >= 0)
        return index;
    if (index == SheetValues::Overflow)
        return NoString;
    // "-3": a number all the same, but no string's.
    const qsizetype minus = value.indexOf('-');
    if (minus >= 0 && value.first(minus).trimmed().isEmpty() &&
        SheetValues::countOf(value.sliced(minus + 1)) != -1)
        return NoString;
    return NoIndex;
}

// With 16 offsets in a capacity of 16, the next push doubles it, so 32 × 4 = 128 bytes are counted
// for the index.
bool XlsxSharedStrings::fits(qint64 size) const
{
    // The index counted at the room it holds, or will hold once it grows for one more string (a
    // vector's room doubles); the text's bytes as they are, its unused room never written to.
    const size_t room = m_starts.size() < m_starts.capacity() ? m_starts.capacity()
                                                              : std::max<size_t>(16, m_starts.capacity() * 2);
    return m_text.size() + size + qint64(room) * qint64(sizeof(quint32)) <= MemoryBudget;
}

void XlsxSharedStrings::startElement(void* data, const char* name, const char**)
{
    XlsxSharedStrings& s = stringsOf(data);
    const char* local = XmlPart::localName(name);
    if (s.m_inString) {
        s.m_rich.start(local);
    } else if (XmlPart::is(local, "si")) {
        // Checked before push_back, so the index's growth is counted before it happens.
        if (!s.fits(0)) {
            s.m_overBudget = true;
            return static_cast<XmlPart*>(data)->stop();
        }
        s.m_starts.push_back(quint32(s.m_text.size()));
        s.m_rich.begin("si");
        s.m_inString = true;
    }
}

void XlsxSharedStrings::endElement(void* data, const char* name)
{
    XlsxSharedStrings& s = stringsOf(data);
    if (s.m_inString && s.m_rich.end(XmlPart::localName(name))) {
        s.m_inString = false;
        // Decoding starts at this string's offset, leaving earlier strings as they are.
        SheetValues::decodeEscapes(s.m_text, s.m_starts.back());
    }
}

void XlsxSharedStrings::characters(void* data, const char* text, int size)
{
    XlsxSharedStrings& s = stringsOf(data);
    // Characters outside <t>, or inside a phonetic guide, are not the string's.
    if (!s.m_inString || !s.m_rich.taking())
        return;
    if (!s.fits(size)) {
        s.m_overBudget = true;
        return static_cast<XmlPart*>(data)->stop();
    }
    s.m_text.append(text, size);
}
