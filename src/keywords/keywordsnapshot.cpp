#include "keywordsnapshot.h"

QString KeywordSnapshot::describe() const
{
    QString text;
    for (int i = 0; i < 3 && !keywords[i].isEmpty(); ++i) {
        text += QLatin1Char('\'') + keywords[i] + QLatin1Char('\'');
        text += matchCase[i] ? QStringLiteral(" [c] ") : QStringLiteral(" [] ");
        if (i < 2 && !keywords[i + 1].isEmpty())
            text += andJoin[i] ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    }
    return text;
}
