/*
 * Builds one compact JSON object for a match and appends it, with a line break, to the output
 * buffer. Each span's start and length are in code points, and its text is cut from the decoded
 * record by the matching UTF-16 span.
 */
#include "jsonmatchline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void JsonMatchLine::append(QByteArray& out, qint64 number, qint64 line, const QString& catalog,
                           const RecordMarks::Marked& record)
{
    QJsonArray spans;
    // characters and spans line up index by index because both come from the same highlight spans;
    // with nothing highlighted both are empty and "spans" is written as an empty array.
    for (qsizetype i = 0; i < record.characters.size(); ++i) {
        const HighlightSpan& span = record.spans[i];
        spans.append(QJsonObject{{QStringLiteral("start"), qint64(record.characters[i].start)},
                                 {QStringLiteral("length"), qint64(record.characters[i].length)},
                                 {QStringLiteral("text"), record.text.mid(span.start, span.length)}});
    }
    const QJsonObject object{{QStringLiteral("number"), number},
                             {QStringLiteral("line"), line},
                             {QStringLiteral("catalog"), catalog},
                             {QStringLiteral("record"), record.text},
                             {QStringLiteral("spans"), spans}};
    out.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    out.append('\n');
}
