#include "pricerange.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace {

// How many digits the locale puts between its group separators: the last group before the decimal
// point (three nearly everywhere) and the ones before it (two in India's "1,23,45,678").
struct GroupSizes
{
    qsizetype last = 0; // 0: the locale does not group
    qsizetype others = 0;
};

GroupSizes groupSizesOf(const QLocale& locale)
{
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty())
        return {};
    const QStringList groups = locale.toString(qulonglong(123456789012345)).split(separator);
    if (groups.size() < 3)
        return {};
    return {groups.last().size(), groups.at(groups.size() - 2).size()};
}

// Group separators only where the locale writes them, and only in the whole part: "1,5", "1,2,3",
// ",5" and "12,34,5" are typing slips, and taking them for 15, 123, 5 or 12345 would search for
// prices nobody asked for. A number without separators is not concerned.
bool groupedAsTheLocaleWrites(const QLocale& locale, QStringView number)
{
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty() || !number.contains(separator))
        return true;
    const GroupSizes sizes = groupSizesOf(locale);
    if (sizes.last == 0)
        return false;
    qsizetype begin = number.startsWith(u'+') || number.startsWith(u'-') ? 1 : 0;
    qsizetype end = begin;
    while (end < number.size() && (number.at(end).isDigit() || number.sliced(end).startsWith(separator)))
        end += number.at(end).isDigit() ? 1 : separator.size();
    if (number.sliced(end).contains(separator))
        return false;
    const QList<QStringView> groups = number.sliced(begin, end - begin).split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype size = groups.at(i).size();
        const qsizetype wanted = i + 1 == groups.size() ? sizes.last : sizes.others;
        if (i == 0 ? (size < 1 || size > wanted) : size != wanted)
            return false;
    }
    return true;
}

// One bound: blank is no bound; group separators are allowed where the locale writes them, as
// people write prices.
bool readBound(const PriceEngine& engine, QStringView text, std::optional<qint64>* bound)
{
    QString number = text.trimmed().toString();
    if (number.isEmpty()) {
        bound->reset();
        return true;
    }
    if (!groupedAsTheLocaleWrites(engine.locale(), number))
        return false;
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
