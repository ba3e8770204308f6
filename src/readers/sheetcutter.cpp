#include "sheetcutter.h"

#include <cstring>
#include <utility>

namespace {

constexpr char RowBoundary[] = "</row><row";
constexpr qsizetype RowBoundarySize = sizeof RowBoundary - 1;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

SheetCutter::SheetCutter(qsizetype pieceSize) : m_pieceSize(pieceSize) {}

void SheetCutter::add(const char* data, qsizetype size)
{
    const qsizetype before = m_buffer.size();
    m_buffer.append(data, size);
    if (m_canCut)
        checkMarkup(before);
}

// A comment, CDATA section, processing instruction or document type declaration from here on ends
// the cutting (the XML declaration at the part's start aside). Found by their second byte, which is
// rare in a sheet (where '<' is every few bytes).
void SheetCutter::checkMarkup(qsizetype from)
{
    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    for (const char mark : {'!', '?'}) {
        for (qsizetype at = qMax<qsizetype>(qMax(from, m_checked), 1); at < size; ++at) {
            const auto* found = static_cast<const char*>(std::memchr(data + at, mark, size_t(size - at)));
            if (!found)
                break;
            at = found - data;
            if (data[at - 1] != '<')
                continue;
            // The XML declaration opens the part (after a byte order mark, if any).
            const bool declaration = mark == '?' && m_opening.isEmpty() &&
                                     (at == 1 || (at == 4 && m_buffer.startsWith("\xEF\xBB\xBF")));
            if (!declaration) {
                m_canCut = false;
                return;
            }
        }
    }
    m_checked = size;
}

// The worksheet's start tag and the <sheetData> after it, in the first piece: what later pieces
// begin with. False while they are not all there yet; m_canCut is cleared when they are not as
// the cutting needs them.
bool SheetCutter::findRoot()
{
    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype at = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        at = 3;
    if (size - at >= 5 && std::memcmp(data + at, "<?xml", 5) == 0) {
        const char* end = static_cast<const char*>(std::memchr(data + at, '>', size_t(size - at)));
        if (!end)
            return false;
        const QByteArray declaration = QByteArray(data + at, end - (data + at)).toLower();
        const qsizetype encoding = declaration.indexOf("encoding");
        if (encoding >= 0 && declaration.indexOf("utf-8", encoding) < 0) {
            m_canCut = false;
            return false;
        }
        at = end - data + 1;
    }
    while (at < size && isSpace(data[at]))
        ++at;
    if (size - at < 11)
        return false;
    if (std::memcmp(data + at, "<worksheet", 10) != 0 || !(isSpace(data[at + 10]) || data[at + 10] == '>')) {
        m_canCut = false;
        return false;
    }
    // The start tag's end: a '>' outside quotes (an attribute value may hold one).
    const qsizetype tagStart = at;
    char quote = 0;
    for (; at < size; ++at) {
        const char c = data[at];
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            break;
    }
    if (at >= size)
        return false;
    if (data[at - 1] == '/') {
        m_canCut = false;
        return false;
    }
    const qsizetype tagEnd = at + 1;
    const qsizetype sheetData = m_buffer.indexOf("<sheetData", tagEnd);
    if (sheetData < 0) {
        // What comes before the data (views, columns) is short: a part without it within a
        // megabyte is read in one piece.
        if (size - tagEnd >= (qsizetype(1) << 20))
            m_canCut = false;
        return false;
    }
    if (size - sheetData < 11)
        return false;
    if (data[sheetData + 10] != '>') {
        m_canCut = false;
        return false;
    }
    m_opening = QByteArray(data + tagStart, tagEnd - tagStart) + "<sheetData>";
    m_closing = "</sheetData></worksheet>";
    m_searched = sheetData + 11;
    m_rootFound = true;
    return true;
}

QByteArray SheetCutter::takePiece()
{
    if (!m_canCut || (!m_rootFound && !findRoot()))
        return {};
    if (m_buffer.size() < m_pieceSize)
        return {};
    const qsizetype from = qMax(m_searched, m_pieceSize - RowBoundarySize);
    qsizetype boundary = m_buffer.indexOf(QByteArrayView(RowBoundary, RowBoundarySize), from);
    // A row's start tag: "<row" then a space or the tag's end.
    while (boundary >= 0 && boundary + RowBoundarySize < m_buffer.size()) {
        const char after = m_buffer[boundary + RowBoundarySize];
        if (isSpace(after) || after == '>' || after == '/')
            break;
        boundary = m_buffer.indexOf(QByteArrayView(RowBoundary, RowBoundarySize), boundary + 1);
    }
    if (boundary < 0 || boundary + RowBoundarySize >= m_buffer.size()) {
        // Not yet: look again from here once more has come; a piece does not grow without end.
        m_searched = qMax(from, m_buffer.size() - RowBoundarySize);
        if (m_buffer.size() > 4 * m_pieceSize)
            m_canCut = false;
        return {};
    }
    const qsizetype cut = boundary + 6; // just before "<row"
    QByteArray rest = m_opening;
    rest.append(QByteArrayView(m_buffer).sliced(cut));
    QByteArray piece = std::exchange(m_buffer, std::move(rest));
    piece.truncate(cut);
    piece.append(m_closing);
    // What follows the cut was checked already.
    m_checked = m_buffer.size();
    m_searched = m_opening.size();
    return piece;
}

QByteArray SheetCutter::finish()
{
    return std::exchange(m_buffer, QByteArray());
}
