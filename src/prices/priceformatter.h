#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

// Makes the new price once the old one is read: the operation on the old value (a percentage of
// it, or plus, minus, times or divided by an amount), the rounding to a whole amount, and the text
// of the result as the locale writes a currency amount without its symbol. No widgets, and nothing
// of the record the price was found in.
//
// Amounts are fixed-point: a signed 64-bit integer holding the value times 10000, as a money type
// with four decimals.
class PriceFormatter final
{
public:
    enum class Operation
    {
        Percentage,
        Addition,
        Subtraction,
        Multiplication,
        Division
    };

    // What an amount is worth, both as fixed point: the percentage factor and the value; none
    // where it does not fit.
    struct Amount
    {
        std::optional<qint64> factor;
        std::optional<qint64> value;
    };

    static constexpr qint64 Scale = 10000;

    explicit PriceFormatter(const QLocale& locale = QLocale());

    static Amount scaledAmount(long double amount);
    // The new fixed-point price for old; nullopt when it does not fit.
    static std::optional<qint64> apply(qint64 old, const Amount& amount, Operation operation, bool round);

    // value (fixed point) as the locale writes a currency amount, its symbol taken out, with the
    // written symbols in place of the locale's decimal point and group separator.
    QString format(qint64 value) const;
    // The decimal symbol and thousand separator format() writes (the locale's until set): prices
    // are written back with the symbols they were found by.
    void setWrittenSymbols(const QString& decimal, const QString& separator);
    const QString& decimalPoint() const { return m_decimalPoint; }

private:
    // The text around the number of a currency amount, the symbol taken out.
    struct Affixes
    {
        QString prefix;
        QString suffix;
    };

    void prepareFastFormat();
    std::optional<Affixes> affixesOf(const QString& pattern) const;
    void appendGrouped(QString& text, quint64 whole) const;
    QString removeSymbol(QString text) const;

    QLocale m_locale;
    QString m_decimalPoint;
    int m_currencyDigits = 2;
    QString m_positivePattern; // a currency amount with the number as %1 and the symbol as %2
    QString m_negativePattern;
    QString m_placedSymbol; // the symbol the locale writes in a currency amount
    // A fast way to the same text for locales with ASCII digits: the affixes of each sign and where
    // the group separators go in a whole part of each length (digits counted from the right).
    bool m_fastFormat = false;
    Affixes m_positiveAffixes;
    Affixes m_negativeAffixes;
    QString m_groupSeparator;
    QString m_writtenPoint;
    QString m_writtenSeparator;
    std::array<quint32, 21> m_groupMasks{}; // bit k: a separator after the k-th digit from the right
};
