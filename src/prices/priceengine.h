#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Finds the price inside a record's text and replaces it by a new price computed from it: the old
// price plus, minus, times or divided by an amount, or a percentage of it, optionally rounded to a
// whole amount and followed by a free text. No widgets: the Change Prices dialog and the command
// line both drive it.
//
// Amounts are fixed-point: a signed 64-bit integer holding the value times 10000, as a money type
// with four decimals. The locale (the program's default locale, which is the system's unless a
// test fixes another) reads the old price and the amount and writes the new price as a currency
// amount without its symbol.
class PriceEngine final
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

    // Thrown by value by computeNewPrice: a text that is not a number, or a price that does not fit
    // the fixed-point type. message names the offending text.
    struct ConversionError
    {
        QString message;
    };

    struct Settings
    {
        QString decimalSymbol;     // marks the decimal part of a price in a record
        QString thousandSeparator; // groups thousands in a record's price
        QString currencySymbol;    // what a price without decimal part follows
        Operation operation = Operation::Percentage;
        QString amountText = QStringLiteral("0");
        bool round = false;
        bool addFreeText = false;
        QString freeText;
    };

    static constexpr qint64 Scale = 10000;

    explicit PriceEngine(const QLocale& locale = QLocale());

    // The three symbols of a record's price as the locale writes them.
    static Settings settingsFor(const QLocale& locale);

    const QLocale& locale() const { return m_locale; }
    Settings& settings() { return m_settings; }
    const Settings& settings() const { return m_settings; }

    // A digit 0..9 or the thousands separator.
    bool isPriceChar(QChar ch) const;
    // The price of the record: the span of price characters around its last decimal symbol, or
    // else the price characters after its first currency symbol. Sets oldPrice and priceStart;
    // false when the record has no price.
    bool findPrice(QStringView record);
    // From oldPrice: drops its thousands separators (counting them) and sets newPrice. Throws
    // ConversionError.
    void computeNewPrice();
    // record with the found price replaced by newPrice; everything around it stays.
    QString replacePrice(QStringView record) const;
    // The three steps on one record; false (record untouched) when it has no price. Throws
    // ConversionError.
    bool changeRecord(QString& record);
    // The value of the record's price, found as findPrice finds it: its thousands separators
    // dropped and its decimal symbol read as the locale's. nullopt when the record has no price or
    // the price holds no digit or is no number.
    std::optional<qint64> findPriceValue(QStringView record);
    // The symbols as bytes, prepared once for findPriceValue on many records' bytes.
    struct ByteSymbols
    {
        bool usable = false; // one-byte ASCII decimal symbol, separator none or another one
        char decimal = 0;
        int separator = -1;
        bool currencyUsable = false; // ASCII
        QByteArray currency;
    };
    ByteSymbols byteSymbols() const;
    // The same for a record's bytes (UTF-8, else Windows-1252). With ASCII symbols the price is found
    // in the bytes themselves, as no byte of another character can be taken for one of them; the
    // record is decoded only when that cannot decide. symbols: byteSymbols() of the settings in use.
    std::optional<qint64> findPriceValue(QByteArrayView record, const ByteSymbols& symbols)
    {
        std::optional<qint64> value;
        if (findPriceInBytes(record, symbols, &value) != ByteSearch::Undecided)
            return value;
        return findPriceValueInText(record);
    }

    QString oldPrice() const { return m_oldPrice; }
    qsizetype priceStart() const { return m_priceStart; } // from 0
    int separatorCount() const { return m_separatorCount; }
    QString newPrice() const { return m_newPrice; }

    // The fixed-point value of a number written with the locale's decimal separator: blanks around
    // it, a sign, digits with at most one decimal separator, an exponent. Rounded to four decimals,
    // ties to even.
    enum class Reading
    {
        Ok,
        NotANumber,
        OutOfRange
    };
    Reading readCurrency(QStringView text, qint64* value) const;
    Reading readAmount(QStringView text, long double* value) const;
    // value (fixed point) as the locale writes a currency amount, its symbol taken out.
    QString formatPrice(qint64 value) const;
    // The new fixed-point price for old under the settings; nullopt when it does not fit.
    std::optional<qint64> applyOperation(qint64 old, long double amount) const;

private:
    // What the amount text is worth: the percentage factor and the value, both as fixed point.
    struct Amount
    {
        std::optional<qint64> factor;
        std::optional<qint64> value;
    };
    // The text around the number of a currency amount, the symbol taken out.
    struct Affixes
    {
        QString prefix;
        QString suffix;
    };

    qint64 readOldPrice() const;
    enum class ByteSearch
    {
        Found,
        NoPrice,
        Undecided
    };
    ByteSearch findPriceInBytes(QByteArrayView record, const ByteSymbols& symbols, std::optional<qint64>* value) const;
    std::optional<qint64> readFoundPrice(QStringView price) const;
    std::optional<qint64> findPriceValueInText(QByteArrayView record);
    const Amount& amount();
    static Amount scaledAmount(long double amount);
    std::optional<qint64> applyScaled(qint64 old, const Amount& amount) const;
    void prepareFastFormat();
    std::optional<Affixes> affixesOf(const QString& pattern) const;
    void appendGrouped(QString& text, quint64 whole) const;
    QString removeSymbol(QString text) const;

    QLocale m_locale;
    Settings m_settings;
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
    std::array<quint32, 21> m_groupMasks{}; // bit k: a separator after the k-th digit from the right

    QString m_oldPrice;
    qsizetype m_priceStart = 0;
    int m_separatorCount = 0;
    QString m_newPrice;

    // The amount is read once for a run of rows with the same text.
    QString m_amountTextRead;
    std::optional<Amount> m_amountRead;
};
