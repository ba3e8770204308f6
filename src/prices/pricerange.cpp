#include "pricerange.h"

#include <array>

namespace {

// One bound: blank is no bound; group separators are allowed, as people write prices.
bool readBound(const PriceEngine& engine, QStringView text, std::optional<qint64>* bound)
{
    QString number = text.trimmed().toString();
    if (number.isEmpty()) {
        bound->reset();
        return true;
    }
    number.remove(engine.locale().groupSeparator());
    qint64 value = 0;
    if (engine.readCurrency(number, &value) != PriceEngine::Reading::Ok)
        return false;
    *bound = value;
    return true;
}

} // namespace

PriceRange::Reading PriceRange::read(const PriceEngine& engine, QStringView fromText, QStringView toText,
                                     const QString& fromName, const QString& toName)
{
    PriceRange range;
    const std::array<QStringView, 2> texts{fromText, toText};
    const std::array<const QString*, 2> names{&fromName, &toName};
    const std::array<std::optional<qint64>*, 2> bounds{&range.minimum, &range.maximum};
    for (int i = 0; i < 2; ++i) {
        if (!readBound(engine, texts[i], bounds[i])) {
            const QString example = engine.locale().toString(1234.5, 'f', 2);
            return {std::nullopt,
                    QStringLiteral("'%1' in %2 is not a price: type a number such as %3.")
                        .arg(texts[i].trimmed().toString(), *names[i], example),
                    i};
        }
    }
    if (range.minimum && range.maximum && *range.minimum > *range.maximum) {
        return {std::nullopt,
                QStringLiteral("The lower price in %1 (%2) is above the upper price in %3 (%4).")
                    .arg(fromName, fromText.trimmed().toString(), toName, toText.trimmed().toString()),
                0};
    }
    return {range, QString(), -1};
}
