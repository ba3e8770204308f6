/*
 * Renders a keyword snapshot as text for display: the keywords with their case marks and joins,
 * and the price range.
 */
#include "keywordsnapshot.h"

QString KeywordSnapshot::describe() const
{
    QString text;
    // Stops at the first empty keyword; a join is written only when another keyword follows.
    for (int i = 0; i < 3 && !keywords[i].isEmpty(); ++i) {
        text += QLatin1Char('\'') + keywords[i] + QLatin1Char('\'');
        text += matchCase[i] ? QStringLiteral(" [c] ") : QStringLiteral(" [] ");
        if (i < 2 && !keywords[i + 1].isEmpty())
            text += andJoin[i] ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    }
    return text;
}

QString KeywordSnapshot::describePriceRange() const
{
    // Trimmed, so a bound of only spaces counts as none.
    const QString from = priceFrom.trimmed();
    const QString to = priceTo.trimmed();
    if (!from.isEmpty() && !to.isEmpty())
        return QStringLiteral("{Price: %1 to %2}").arg(from, to);
    if (!from.isEmpty())
        return QStringLiteral("{Price: from %1}").arg(from);
    if (!to.isEmpty())
        return QStringLiteral("{Price: up to %1}").arg(to);
    return {};
}
