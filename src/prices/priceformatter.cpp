#include "priceformatter.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Stand-ins for the number and the symbol while a currency pattern is taken from the locale:
// characters no locale writes.
constexpr char16_t NumberMark = 0xFDD1;
constexpr char16_t SymbolMark = 0xFDD0;

// The nearest integer, ties to even; nullopt when it does not fit 64 bits.
std::optional<qint64> toInt64Even(long double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const long double rounded = std::nearbyint(value);
    constexpr long double Limit = 9223372036854775808.0L; // 2^63
    if (rounded >= Limit || rounded < -Limit)
        return std::nullopt;
    return qint64(rounded);
}

std::optional<qint64> multiplyDivide(qint64 a, qint64 b, qint64 divisor)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    if (divisor == -1 && product == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return product / divisor; // truncates toward zero
}

} // namespace

PriceFormatter::PriceFormatter(const QLocale& locale) : m_locale(locale)
{
    // A money amount always shows its thousands, whatever the locale does with plain numbers.
    m_locale.setNumberOptions(m_locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    m_decimalPoint = m_locale.decimalPoint();
    m_groupSeparator = m_locale.groupSeparator();
    m_writtenPoint = m_decimalPoint;
    m_writtenSeparator = m_groupSeparator;

    m_placedSymbol = m_locale.currencySymbol();
    if (m_placedSymbol.isEmpty())
        m_placedSymbol = m_locale.currencySymbol(QLocale::CurrencyIsoCode);
    const QString mark{QChar(SymbolMark)};
    const QString zero = m_locale.toCurrencyString(0.0, mark);
    const qsizetype point = zero.indexOf(m_decimalPoint);
    m_currencyDigits = 0;
    if (point >= 0) {
        for (qsizetype i = point + m_decimalPoint.size(); i < zero.size() && zero[i].isDigit(); ++i)
            ++m_currencyDigits;
    }
    const QString seven = m_locale.toString(qlonglong(7));
    const auto pattern = [&](qlonglong value) {
        QString text = m_locale.toCurrencyString(value, mark);
        const qsizetype at = text.indexOf(seven);
        if (at >= 0)
            text.replace(at, seven.size(), QChar(NumberMark));
        return text;
    };
    m_positivePattern = pattern(7);
    m_negativePattern = pattern(-7);
    prepareFastFormat();
}

PriceFormatter::Amount PriceFormatter::scaledAmount(long double amount)
{
    // The factor is itself a money value: amount per cent, to four decimals.
    const long double fraction = 0.01L * amount;
    return {toInt64Even(fraction * 10000.0L), toInt64Even(amount * 10000.0L)};
}

std::optional<qint64> PriceFormatter::apply(qint64 old, const Amount& amount, Operation operation, bool round)
{
    std::optional<qint64> changed;
    if (operation == Operation::Percentage) {
        if (amount.factor)
            changed = multiplyDivide(old, *amount.factor, Scale);
    } else if (const std::optional<qint64> v = amount.value) {
        qint64 result = 0;
        switch (operation) {
        case Operation::Addition:
            if (!__builtin_add_overflow(old, *v, &result))
                changed = result;
            break;
        case Operation::Subtraction:
            if (!__builtin_sub_overflow(old, *v, &result))
                changed = result;
            break;
        case Operation::Multiplication:
            changed = multiplyDivide(old, *v, Scale);
            break;
        case Operation::Division:
            changed = *v == 0 ? std::optional<qint64>(old) : multiplyDivide(old, Scale, *v);
            break;
        case Operation::Percentage:
            break;
        }
    }
    if (changed && round) {
        qint64 whole = *changed / Scale;
        const qint64 rest = *changed - whole * Scale;
        // A negative price has a negative rest, so it always goes toward zero.
        if (rest >= Scale / 2)
            ++whole;
        qint64 rounded = 0;
        if (__builtin_mul_overflow(whole, Scale, &rounded))
            return std::nullopt;
        changed = rounded;
    }
    return changed;
}

QString PriceFormatter::format(qint64 value) const
{
    // The locale's currency decimals, rounded half away from zero as a money amount is shown.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    quint64 whole = magnitude / Scale;
    quint64 fraction = magnitude % Scale;
    const int digits = m_currencyDigits;
    if (digits < 4) {
        quint64 unit = 1;
        for (int i = digits; i < 4; ++i)
            unit *= 10;
        fraction = (fraction + unit / 2) / unit;
        quint64 full = 1;
        for (int i = 0; i < digits; ++i)
            full *= 10;
        if (fraction >= full) {
            fraction -= full;
            ++whole;
        }
    } else {
        for (int i = 4; i < digits; ++i)
            fraction *= 10;
    }
    const bool negative = value < 0 && (whole != 0 || fraction != 0);
    QString decimals;
    if (digits > 0) {
        decimals = QString::number(fraction).rightJustified(digits, u'0');
        const QString zero = m_locale.zeroDigit();
        if (zero.size() == 1 && zero[0] != u'0') {
            for (QChar& ch : decimals)
                ch = QChar(zero[0].unicode() + (ch.unicode() - u'0'));
        }
    }
    if (m_fastFormat) {
        const Affixes& affixes = negative ? m_negativeAffixes : m_positiveAffixes;
        QString text;
        text.reserve(affixes.prefix.size() + 32 + affixes.suffix.size());
        text += affixes.prefix;
        appendGrouped(text, whole);
        if (digits > 0)
            text += m_writtenPoint + decimals;
        text += affixes.suffix;
        return text;
    }
    QString number = m_locale.toString(qulonglong(whole));
    if (m_writtenSeparator != m_groupSeparator)
        number.replace(m_groupSeparator, m_writtenSeparator);
    if (digits > 0)
        number += m_writtenPoint + decimals;
    QString text = negative ? m_negativePattern : m_positivePattern;
    text.replace(QChar(NumberMark), number);
    text.replace(QChar(SymbolMark), m_placedSymbol);
    return removeSymbol(text);
}

QString PriceFormatter::removeSymbol(QString text) const
{
    const qsizetype symbol = m_placedSymbol.isEmpty() ? -1 : text.indexOf(m_placedSymbol);
    if (symbol < 0)
        return text;
    text.remove(symbol, m_placedSymbol.size());
    // The space that kept the symbol apart from the number goes with it, or the record would get a
    // second blank beside its own symbol.
    qsizetype from = symbol;
    qsizetype to = symbol;
    while (from > 0 && text[from - 1].isSpace())
        --from;
    while (to < text.size() && text[to].isSpace())
        ++to;
    text.remove(from, to - from);
    return text;
}

void PriceFormatter::prepareFastFormat()
{
    // Only where the number cannot hold the symbol, so that the symbol found in the pattern is
    // the one found in the whole text.
    if (m_locale.zeroDigit() != QStringLiteral("0") || m_groupSeparator.isEmpty())
        return;
    for (QChar ch : m_placedSymbol) {
        if (ch.isDigit() || m_decimalPoint.contains(ch) || m_groupSeparator.contains(ch))
            return;
    }
    const std::optional<Affixes> positive = affixesOf(m_positivePattern);
    const std::optional<Affixes> negative = affixesOf(m_negativePattern);
    if (!positive || !negative)
        return;
    // Where the locale puts its separators in a whole part of each length.
    quint64 power = 1;
    for (int length = 1; length <= 20; ++length) {
        const QString probe = m_locale.toString(qulonglong(power));
        quint32 mask = 0;
        int digitsSeen = 0;
        for (qsizetype i = probe.size(); i > 0;) {
            if (probe.first(i).endsWith(m_groupSeparator)) {
                mask |= 1u << digitsSeen;
                i -= m_groupSeparator.size();
            } else if (probe[i - 1].isDigit()) {
                ++digitsSeen;
                --i;
            } else {
                return;
            }
        }
        if (digitsSeen != length)
            return;
        m_groupMasks[size_t(length)] = mask;
        if (length < 20)
            power *= 10;
    }
    m_positiveAffixes = *positive;
    m_negativeAffixes = *negative;
    m_fastFormat = true;
}

std::optional<PriceFormatter::Affixes> PriceFormatter::affixesOf(const QString& pattern) const
{
    QString text = pattern;
    text.replace(QChar(SymbolMark), m_placedSymbol);
    text = removeSymbol(text);
    const qsizetype number = text.indexOf(QChar(NumberMark));
    if (number < 0 || text.indexOf(QChar(NumberMark), number + 1) >= 0)
        return std::nullopt;
    return Affixes{text.first(number), text.sliced(number + 1)};
}

void PriceFormatter::appendGrouped(QString& text, quint64 whole) const
{
    char digits[24];
    const auto converted = std::to_chars(digits, digits + sizeof digits, whole);
    const int length = int(converted.ptr - digits);
    const quint32 mask = m_groupMasks[size_t(length)];
    for (int i = 0; i < length; ++i) {
        text += QLatin1Char(digits[i]);
        const int fromRight = length - 1 - i;
        if (fromRight > 0 && (mask & (1u << fromRight)))
            text += m_writtenSeparator;
    }
}

void PriceFormatter::setWrittenSymbols(const QString& decimal, const QString& separator)
{
    // A symbol the price finder could not take for one is never written: a decimal symbol is one
    // character, a thousand separator one or none.
    m_writtenPoint = decimal.size() == 1 ? decimal : m_decimalPoint;
    m_writtenSeparator = separator.size() <= 1 ? separator : m_groupSeparator;
}
