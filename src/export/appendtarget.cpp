/*
 * Decides, from the bytes of an existing file, where table output may be appended and in which
 * encoding, or why the file is refused. Both factories first refuse content whose leading bytes
 * show another format. forCsv then refuses markup and always appends at the end. forHtml walks the
 * tags with memchr, skipping comments, scripts and styles. It remembers the last </body> and
 * </html> and the first <meta> that declares a charset, then chooses the insertion point and the
 * encoding from them.
 */
#include "appendtarget.h"

#include <cstring>

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");

// The content after a UTF-8 byte-order mark and leading blanks.
QByteArrayView start(QByteArrayView content)
{
    // The mark is dropped so that a page beginning with a BOM still counts as starting with
    // markup.
    if (content.startsWith(Utf8Mark))
        content = content.sliced(Utf8Mark.size());
    qsizetype i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t' || content[i] == '\r' ||
                                  content[i] == '\n' || content[i] == '\f'))
        ++i;
    return content.sliced(i);
}

// The kind of a file no table text may be added to, by its first bytes; empty for text.
QString foreignKind(QByteArrayView content)
{
    // These are the zip signatures of a local file header and of an end record, the latter being
    // how an empty archive begins.
    if (content.startsWith("PK\x03\x04") || content.startsWith("PK\x05\x06"))
        return QStringLiteral("it is a zip archive (such as an .xlsx workbook)");
    if (content.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral("it is an OLE2 compound file (such as an .xls workbook or a Word document)");
    if (content.startsWith("%PDF-"))
        return QStringLiteral("it is a PDF document");
    if (content.startsWith("{\\rtf"))
        return QStringLiteral("it is an RTF document");
    // Byte-order marks of UTF-16 in either byte order.
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF"))
        return QStringLiteral("its text is UTF-16");
    return {};
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Markup starts with a tag, a declaration or a comment: "<" and a letter, "!" or "?".
bool startsWithMarkup(QByteArrayView text)
{
    // "<p" and "<!DOCTYPE" count as markup; "< p" and "<1" do not.
    return text.size() >= 2 && text[0] == '<' && (isLetter(text[1]) || text[1] == '!' || text[1] == '?');
}

bool startsWithTag(QByteArrayView text, QByteArrayView name)
{
    // The text must be longer than the name so that the byte after it can be read. That byte must
    // end the tag name, so "<metadata" is not taken for "<meta".
    if (text.size() <= name.size() || text.first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const char after = text[name.size()];
    return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
           after == '\f';
}

qsizetype findCaseless(QByteArrayView text, QByteArrayView what, qsizetype from)
{
    // A plain scan that tries each position in turn, with no case folding of its own beyond
    // compare.
    for (qsizetype at = from; at + what.size() <= text.size(); ++at) {
        if (text.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

// The value of "charset" in a <meta> tag: <meta charset="x"> or content="text/html; charset=x".
QByteArray charsetIn(QByteArrayView tag)
{
    const qsizetype at = findCaseless(tag, "charset", 0);
    if (at < 0)
        return {};
    // 7 is the length of "charset". For content="text/html; charset=UTF-8" the value read is
    // UTF-8, which is returned as "utf-8".
    qsizetype i = at + 7;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t'))
        ++i;
    // A "charset" with no "=" after it, as inside another word, gives no value.
    if (i >= tag.size() || tag[i] != '=')
        return {};
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '"' || tag[i] == '\''))
        ++i;
    const qsizetype first = i;
    while (i < tag.size() && !std::strchr(" \t\r\n\"';>/", tag[i]))
        ++i;
    return tag.sliced(first, i - first).toByteArray().toLower();
}

// The labels a browser reads as Windows-1252 (the WHATWG encoding list).
bool isWindows1252Label(const QByteArray& label)
{
    static const char* const labels[] = {
        "windows-1252", "cp1252",      "x-cp1252", "iso-8859-1",      "iso8859-1",     "iso_8859-1",
        "latin1",       "l1",          "ascii",    "us-ascii",        "cp819",         "ibm819",
        "iso-ir-100",   "csisolatin1", "iso88591", "iso_8859-1:1987", "ansi_x3.4-1968"};
    for (const char* known : labels) {
        // An exact match, which works because charsetIn has already lowered the label.
        if (label == known)
            return true;
    }
    return false;
}

HtmlWriter::Encoding encodingFor(const QByteArray& label)
{
    if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8")
        return HtmlWriter::Encoding::Utf8;
    if (isWindows1252Label(label))
        return HtmlWriter::Encoding::Windows1252;
    // No charset, or one of the many others: ASCII with references reads alike in all of them.
    return HtmlWriter::Encoding::Ascii;
}

} // namespace

AppendTarget AppendTarget::forCsv(QByteArrayView content)
{
    AppendTarget target;
    // CSV rows always go at the end of the file.
    target.m_insertAt = content.size();
    target.m_refusal = foreignKind(content);
    // The markup check runs only on text that no other format claimed.
    if (!target.refused() && startsWithMarkup(start(content)))
        target.m_refusal = QStringLiteral("it is an HTML or XML page, not a CSV file");
    return target;
}

AppendTarget AppendTarget::forHtml(QByteArrayView content)
{
    AppendTarget target;
    target.m_insertAt = content.size();
    target.m_refusal = foreignKind(content);
    if (target.refused())
        return target;
    // An empty or blank file is accepted as a page, and its table goes at its end.
    if (!start(content).isEmpty() && !startsWithMarkup(start(content))) {
        target.m_refusal = QStringLiteral("it is not an HTML page");
        return target;
    }
    qsizetype bodyEnd = -1;
    qsizetype htmlEnd = -1;
    bool charsetSeen = false;
    for (qsizetype i = 0; i < content.size();) {
        const void* found = std::memchr(content.data() + i, '<', size_t(content.size() - i));
        if (!found)
            break;
        i = static_cast<const char*>(found) - content.data();
        const QByteArrayView rest = content.sliced(i);
        if (rest.startsWith("<!--")) {
            // An unterminated comment runs to the end of the content, which ends the scan.
            const qsizetype end = content.indexOf("-->", i + 4);
            i = end < 0 ? content.size() : end + 3;
        } else if (startsWithTag(rest, "<script") || startsWithTag(rest, "<style")) {
            // Their text is not markup: a "</body>" in a script's string closes nothing.
            const QByteArrayView close = startsWithTag(rest, "<script") ? "</script" : "</style";
            const qsizetype end = findCaseless(content, close, i + 1);
            // The scan resumes just past the "<" of the closing tag, so the closing tag is not
            // read again as a new tag.
            i = end < 0 ? content.size() : end + 1;
        } else if (startsWithTag(rest, "</body")) {
            // A later </body> overwrites an earlier one, so the last in the page is used.
            bodyEnd = i++;
        } else if (startsWithTag(rest, "</html")) {
            htmlEnd = i++;
        } else if (!charsetSeen && startsWithTag(rest, "<meta")) {
            const qsizetype end = content.indexOf('>', i);
            // A <meta> with no ">" is read up to the end of the content.
            const QByteArray charset = charsetIn(content.sliced(i, (end < 0 ? content.size() : end) - i));
            if (!charset.isEmpty()) {
                charsetSeen = true;
                target.m_charset = charset;
            }
            ++i;
        } else {
            ++i;
        }
    }
    // The table goes before </body> if there is one, else before </html>, else at the end.
    target.m_insertAt = bodyEnd >= 0 ? bodyEnd : htmlEnd >= 0 ? htmlEnd : content.size();
    // A page that declares no charset is read by the browser's guess: ASCII reads alike in all.
    target.m_encoding = encodingFor(target.m_charset);
    // A UTF-8 byte-order mark takes precedence over any declared charset.
    if (content.startsWith(Utf8Mark))
        target.m_encoding = HtmlWriter::Encoding::Utf8;
    return target;
}
