#pragma once

#include "htmlwriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What the content of a file results are appended to allows: where the new rows go and in which
// characters, or why the file is refused. A file that is not of the format (a workbook, a page
// for a CSV append, plain text for an HTML one) is refused rather than damaged.
class AppendTarget final
{
public:
    static AppendTarget forCsv(QByteArrayView content);
    // The table goes before the </body> that closes the body: comments, scripts and styles are
    // skipped, so a </body> inside them is not taken. A page without one gets the table before
    // its </html>, else at its end. The rows are written in the charset the page declares.
    static AppendTarget forHtml(QByteArrayView content);

    bool refused() const { return !m_refusal.isEmpty(); }
    // Why the file is refused, to follow "Cannot append to 'name': ".
    QString refusal() const { return m_refusal; }
    qsizetype insertAt() const { return m_insertAt; }
    HtmlWriter::Encoding encoding() const { return m_encoding; }
    // The charset the page declares, in lower case; empty when it declares none.
    QByteArray declaredCharset() const { return m_charset; }

private:
    QString m_refusal;
    qsizetype m_insertAt = 0;
    HtmlWriter::Encoding m_encoding = HtmlWriter::Encoding::Utf8;
    QByteArray m_charset;
};
