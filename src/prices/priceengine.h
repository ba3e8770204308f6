#pragma once

#include "priceformatter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// Finds the price inside a record's text, reads it, and replaces it by the new price a
// PriceFormatter makes from it, optionally followed by a free text. No widgets: the Change Prices
// dialog, the price range and the command line all drive it.
//
// Amounts are fixed-point (PriceFormatter::Scale). The locale (the program's default locale,
// which is the system's unless a test fixes another) reads the old price and the amount; the
// formatter writes the new price.
class PriceEngine final
{
public:
    using Operation = PriceFormatter::Operation;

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

    static constexpr qint64 Scale = PriceFormatter::Scale;

    explicit PriceEngine(const QLocale& locale = QLocale());

    // The three symbols of a record's price as the locale writes them.
    static Settings settingsFor(const QLocale& locale);

    const QLocale& locale() const { return m_locale; }
    // Why the settings cannot change a price, checked before any record is: an amount that is no
    // number or too large, a decimal symbol that is also the thousand separator. Empty when they
    // can.
    QString settingsProblem() const;
    // The settings set every price they change to zero (a percentage of 0, a multiplication by 0).
    bool zeroesEveryPrice() const;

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

private:
    // A price without its thousands separators, its decimal symbol the locale's, so the locale
    // reads it whatever symbols the records use.
    QString asLocaleNumber(QString price) const;
    qint64 readOldPrice() const;
    enum class ByteSearch
    {
        Found,
        NoPrice,
        Undecided
    };
    ByteSearch findPriceInBytes(QByteArrayView record, const ByteSymbols& symbols,
                                std::optional<qint64>* value) const;
    std::optional<qint64> readFoundPrice(QStringView price) const;
    std::optional<qint64> findPriceValueInText(QByteArrayView record);
    const PriceFormatter::Amount& amount();

    QLocale m_locale;
    QString m_decimalPoint; // the locale's, which reads the old price and the amount
    PriceFormatter m_formatter;
    Settings m_settings;

    QString m_oldPrice;
    qsizetype m_priceStart = 0;
    int m_separatorCount = 0;
    QString m_newPrice;

    // The amount is read once for a run of rows with the same text.
    QString m_amountTextRead;
    std::optional<PriceFormatter::Amount> m_amountRead;
};
