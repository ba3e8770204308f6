/*
 * Hands copied rows to the clipboard without building any text up front: formats() names two
 * plain-text types and HTML, and retrieveData() builds the requested form through ResultsClipboard
 * the first time it is asked for. The result is kept in a mutable member, so later requests are
 * served from it, and any other type is left to QMimeData.
 */
#include "resultsmimedata.h"

#include "resultsclipboard.h"

namespace {

const QString PlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString Plain = QStringLiteral("text/plain");
const QString Html = QStringLiteral("text/html");

} // namespace

ResultsMimeData::ResultsMimeData(CopiedRows rows, QList<int> columns)
    : m_rows(std::move(rows)), m_columns(std::move(columns))
{
}

QStringList ResultsMimeData::formats() const
{
    // Both names of the text: some programs ask for the one, some for the other.
    return {PlainUtf8, Plain, Html};
}

QVariant ResultsMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == Plain || mimeType == PlainUtf8) {
        // Both plain-text names read and fill the same cached array.
        if (m_text.isNull())
            m_text = ResultsClipboard::plainText(m_rows, m_columns);
        return m_text;
    }
    if (mimeType == Html) {
        if (m_html.isNull())
            m_html = ResultsClipboard::html(m_rows, m_columns);
        return m_html;
    }
    return QMimeData::retrieveData(mimeType, type);
}
