#include "priceengine.h"

#include "recordtext.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr qint64 ExponentLimit = 100000;

bool isAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// A number as the conversion functions read it: value = digits x 10^exponent.
struct DecimalText
{
    bool negative = false;
    std::string digits; // without leading zeros; empty for 0 (a short one needs no allocation)
    qint64 exponent = 0;
};

// Blanks, a sign, digits with at most one decimal point (at least one digit in all), an exponent,
// blanks; nothing else. The decimal point is the locale's, and only ASCII digits count.
std::optional<DecimalText> parseDecimal(QStringView text, QStringView point)
{
    DecimalText number;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number.negative = text[i++] == u'-';
    int digitCount = 0;
    int fractionDigits = 0;
    const auto takeDigits = [&](bool fraction) {
        while (i < n && isAsciiDigit(text[i])) {
            if (!number.digits.empty() || text[i] != u'0')
                number.digits.push_back(char(text[i].unicode()));
            ++digitCount;
            if (fraction)
                ++fractionDigits;
            ++i;
        }
    };
    takeDigits(false);
    if (!point.isEmpty() && text.sliced(i).startsWith(point)) {
        i += point.size();
        takeDigits(true);
    }
    if (digitCount == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        if (i >= n || !isAsciiDigit(text[i]))
            return std::nullopt;
        while (i < n && isAsciiDigit(text[i])) {
            exponent = std::min(ExponentLimit, exponent * 10 + (text[i].unicode() - u'0'));
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return std::nullopt;
    // Leading zeros of the fraction were dropped from digits, which the exponent need not know:
    // digits x 10^(exponent - fractionDigits) is the value either way.
    number.exponent = exponent - fractionDigits;
    return number;
}

QString readError(QStringView text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

} // namespace

PriceEngine::PriceEngine(const QLocale& locale)
    : m_locale(locale), m_decimalPoint(locale.decimalPoint()), m_formatter(locale),
      m_settings(settingsFor(locale))
{
    // As the formatter writes them: a price's thousands are always shown.
    m_locale.setNumberOptions(m_locale.numberOptions() & ~QLocale::OmitGroupSeparator);
}

PriceEngine::Settings PriceEngine::settingsFor(const QLocale& locale)
{
    Settings settings;
    settings.decimalSymbol = locale.decimalPoint();
    settings.thousandSeparator = locale.groupSeparator();
    settings.currencySymbol = locale.currencySymbol();
    return settings;
}

QString PriceEngine::settingsProblem() const
{
    const QString& decimal = m_settings.decimalSymbol;
    if (!decimal.isEmpty() && decimal == m_settings.thousandSeparator)
        return QStringLiteral("The decimal symbol and the thousand separator must differ.");
    const QString& text = m_settings.amountText;
    if (text.trimmed().isEmpty())
        return QStringLiteral("Type the amount to change the prices by.");
    long double value = 0;
    const Reading reading = readAmount(text, &value);
    if (reading == Reading::NotANumber)
        return QStringLiteral("The amount '%1' is not a number (its decimal symbol is '%2').")
            .arg(text.trimmed(), m_decimalPoint);
    const PriceFormatter::Amount amount = PriceFormatter::scaledAmount(value);
    const bool percentage = m_settings.operation == Operation::Percentage;
    if (reading == Reading::OutOfRange || !(percentage ? amount.factor : amount.value))
        return QStringLiteral("The amount '%1' is too large.").arg(text.trimmed());
    return {};
}

bool PriceEngine::zeroesEveryPrice() const
{
    long double value = 0;
    if (readAmount(m_settings.amountText, &value) != Reading::Ok)
        return false;
    const PriceFormatter::Amount amount = PriceFormatter::scaledAmount(value);
    switch (m_settings.operation) {
    case Operation::Percentage:
        return amount.factor == 0;
    case Operation::Multiplication:
        return amount.value == 0;
    default:
        return false;
    }
}

bool PriceEngine::isPriceChar(QChar ch) const
{
    const QString& separator = m_settings.thousandSeparator;
    return isAsciiDigit(ch) || (separator.size() == 1 && separator[0] == ch);
}

bool PriceEngine::findPrice(QStringView record)
{
    const qsizetype length = record.size();
    qsizetype start = -1;
    qsizetype end = -1;
    // Every decimal symbol overwrites what the one before it found, so the last one decides, even
    // when no price character surrounds it. A symbol of two characters is never one character.
    const QString& decimal = m_settings.decimalSymbol;
    if (decimal.size() == 1) {
        const qsizetype last = record.lastIndexOf(decimal[0]);
        if (last >= 0) {
            start = end = last;
            while (start - 1 >= 0 && isPriceChar(record[start - 1]))
                --start;
            while (end + 1 < length && isPriceChar(record[end + 1]))
                ++end;
        }
    }
    if (end == start) {
        // The character right after the symbol's first one starts the price untested, so a blank
        // between symbol and digits belongs to the price.
        const QString& currency = m_settings.currencySymbol;
        const qsizetype symbol = currency.isEmpty() ? -1 : record.indexOf(currency);
        if (symbol >= 0) {
            start = end = symbol + 1;
            while (end + 1 < length && isPriceChar(record[end + 1]))
                ++end;
        }
    }
    if (end == start)
        return false;
    m_priceStart = start;
    m_oldPrice = record.sliced(start, end - start + 1).toString();
    return true;
}

void PriceEngine::computeNewPrice()
{
    m_separatorCount = 0;
    const QString& separator = m_settings.thousandSeparator;
    if (!separator.isEmpty()) {
        for (qsizetype at = m_oldPrice.indexOf(separator); at >= 0; at = m_oldPrice.indexOf(separator)) {
            m_oldPrice.remove(at, 1);
            ++m_separatorCount;
        }
    }
    const qint64 old = readOldPrice();
    m_formatter.setWrittenSymbols(m_settings.decimalSymbol, m_settings.thousandSeparator);
    const std::optional<qint64> changed =
        PriceFormatter::apply(old, amount(), m_settings.operation, m_settings.round);
    if (!changed)
        throw ConversionError{QStringLiteral("The new price of '%1' is out of range.").arg(m_oldPrice)};
    m_newPrice = m_formatter.format(*changed);
    if (m_settings.addFreeText)
        m_newPrice += m_settings.freeText;
}

QString PriceEngine::replacePrice(QStringView record) const
{
    const qsizetype foundLength = m_oldPrice.size() + m_separatorCount;
    QString changed;
    changed.reserve(record.size() - foundLength + m_newPrice.size());
    changed.append(record.first(m_priceStart));
    changed.append(m_newPrice);
    changed.append(record.sliced(std::min(record.size(), m_priceStart + foundLength)));
    return changed;
}

bool PriceEngine::changeRecord(QString& record)
{
    if (!findPrice(record))
        return false;
    computeNewPrice();
    record = replacePrice(record);
    return true;
}

std::optional<qint64> PriceEngine::findPriceValue(QStringView record)
{
    if (!findPrice(record))
        return std::nullopt;
    return readFoundPrice(m_oldPrice);
}

PriceEngine::ByteSymbols PriceEngine::byteSymbols() const
{
    const auto isAscii = [](const QString& symbol) {
        return std::none_of(symbol.cbegin(), symbol.cend(), [](QChar ch) { return ch.unicode() >= 0x80; });
    };
    const QString& decimal = m_settings.decimalSymbol;
    const QString& separator = m_settings.thousandSeparator;
    const QString& currency = m_settings.currencySymbol;
    ByteSymbols symbols;
    // A separator equal to the decimal symbol drops every such symbol: left to the text.
    symbols.usable = decimal.size() == 1 && isAscii(decimal) && separator.size() <= 1 && isAscii(separator) &&
                     decimal != separator;
    if (!symbols.usable)
        return symbols;
    symbols.decimal = char(decimal[0].unicode());
    symbols.separator = separator.isEmpty() ? -1 : separator[0].unicode();
    symbols.currencyUsable = isAscii(currency);
    symbols.currency = currency.toLatin1();
    return symbols;
}

std::optional<qint64> PriceEngine::findPriceValueInText(QByteArrayView record)
{
    return findPriceValue(RecordText::decode(record));
}

// A found price as a value: its thousands separators dropped and its decimal symbol read as the
// locale's, for records may mark decimals otherwise than the locale that reads the number. No
// value when it holds no digit or is no number.
std::optional<qint64> PriceEngine::readFoundPrice(QStringView price) const
{
    QString number = price.toString();
    if (!m_settings.thousandSeparator.isEmpty())
        number.remove(m_settings.thousandSeparator);
    number = asLocaleNumber(number);
    if (std::none_of(number.cbegin(), number.cend(), [](QChar ch) { return isAsciiDigit(ch); }))
        return std::nullopt;
    qint64 value = 0;
    if (readCurrency(number, &value) != Reading::Ok)
        return std::nullopt;
    return value;
}

// The commonest price in a price list, one to seven digits, the decimal symbol at dot and two
// decimals with no price character around them, read eight bytes at a time; nullopt for any other.
static std::optional<qint64> readCommonPrice(QByteArrayView record, qsizetype dot, int separatorByte)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highBits = 0x80 * ones;
    const qsizetype length = record.size();
    if (dot < 8 || dot + 2 >= length)
        return std::nullopt;
    const char* p = record.data();
    const auto isPriceByte = [separatorByte](char c) { return (c >= '0' && c <= '9') || c == separatorByte; };
    const char d1 = p[dot + 1];
    const char d2 = p[dot + 2];
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9' || (dot + 3 < length && isPriceByte(p[dot + 3])))
        return std::nullopt;
    // The eight bytes before the decimal symbol, the last one in the top byte (little-endian).
    quint64 word;
    std::memcpy(&word, p + dot - 8, 8);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        return std::nullopt;
    // A byte is a digit when, taken from '0', it is below ten: its top bit stays clear.
    const quint64 fromZero = word ^ (0x30 * ones);
    const quint64 notDigit = (((fromZero & ~highBits) + 0x76 * ones) | fromZero) & highBits;
    const int digits = notDigit ? __builtin_clzll(notDigit) / 8 : 8;
    if (digits == 0 || digits == 8 || p[dot - digits - 1] == separatorByte)
        return std::nullopt;
    // The digits alone, as an eight-digit number with leading zeros, in three multiplications.
    quint64 value = word & (~quint64(0) << (8 * (8 - digits)));
    value = ((value & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    value = ((value & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    value = ((value & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
    return qint64(quint32(value)) * PriceEngine::Scale + ((d1 - '0') * 10 + (d2 - '0')) * 100;
}

// findPrice on bytes, for symbols of one ASCII character (the currency symbol: ASCII, or only needed
// when no decimal symbol is found). The bytes of the price are then the characters findPrice would
// take: an ASCII byte is always its own character in UTF-8 and in Windows-1252. Undecided otherwise.
PriceEngine::ByteSearch PriceEngine::findPriceInBytes(QByteArrayView record, const ByteSymbols& symbols,
                                                      std::optional<qint64>* value) const
{
    if (!symbols.usable)
        return ByteSearch::Undecided;
    const char decimalByte = symbols.decimal;
    const int separatorByte = symbols.separator;
    const auto isPriceByte = [separatorByte](char c) { return (c >= '0' && c <= '9') || c == separatorByte; };

    const qsizetype length = record.size();
    // memrchr: the price usually ends the record, so the search from the end is short.
    const void* last = record.isEmpty() ? nullptr : memrchr(record.data(), decimalByte, size_t(length));
    qsizetype start = last ? static_cast<const char*>(last) - record.data() : -1;
    qsizetype end = start;
    if (start >= 0) {
        if (const std::optional<qint64> quick = readCommonPrice(record, start, separatorByte)) {
            *value = *quick;
            return ByteSearch::Found;
        }
        while (start > 0 && isPriceByte(record[start - 1]))
            --start;
        while (end + 1 < length && isPriceByte(record[end + 1]))
            ++end;
    }
    if (end == start) {
        if (symbols.currency.isEmpty())
            return ByteSearch::NoPrice;
        if (!symbols.currencyUsable)
            return ByteSearch::Undecided;
        const qsizetype symbol = record.indexOf(symbols.currency);
        if (symbol < 0)
            return ByteSearch::NoPrice;
        start = end = symbol + 1;
        // The untested first character: a byte of a longer character is no part of a number.
        if (start < length && (uchar(record[start]) >= 0x80))
            return ByteSearch::NoPrice;
        while (end + 1 < length && isPriceByte(record[end + 1]))
            ++end;
        if (end == start)
            return ByteSearch::NoPrice;
    }
    // Every byte of the price is ASCII here, so Latin-1 gives its very characters.
    *value = readFoundPrice(QString::fromLatin1(record.sliced(start, end - start + 1)));
    return *value ? ByteSearch::Found : ByteSearch::NoPrice;
}

QString PriceEngine::asLocaleNumber(QString price) const
{
    if (!m_settings.decimalSymbol.isEmpty() && m_settings.decimalSymbol != m_decimalPoint)
        price.replace(m_settings.decimalSymbol, m_decimalPoint);
    return price;
}

qint64 PriceEngine::readOldPrice() const
{
    qint64 value = 0;
    switch (readCurrency(asLocaleNumber(m_oldPrice), &value)) {
    case Reading::Ok:
        return value;
    case Reading::NotANumber:
        throw ConversionError{readError(m_oldPrice)};
    case Reading::OutOfRange:
        break;
    }
    throw ConversionError{QStringLiteral("'%1' is out of range for a price.").arg(m_oldPrice)};
}

const PriceFormatter::Amount& PriceEngine::amount()
{
    if (!m_amountRead || m_amountTextRead != m_settings.amountText) {
        long double value = 0;
        const Reading reading = readAmount(m_settings.amountText, &value);
        if (reading == Reading::NotANumber)
            throw ConversionError{readError(m_settings.amountText)};
        if (reading == Reading::OutOfRange)
            throw ConversionError{
                QStringLiteral("'%1' is out of range for an amount.").arg(m_settings.amountText)};
        m_amountTextRead = m_settings.amountText;
        m_amountRead = PriceFormatter::scaledAmount(value);
    }
    return *m_amountRead;
}

PriceEngine::Reading PriceEngine::readCurrency(QStringView text, qint64* value) const
{
    const std::optional<DecimalText> number = parseDecimal(text, m_decimalPoint);
    if (!number)
        return Reading::NotANumber;
    *value = 0;
    const QByteArrayView digits(number->digits.data(), qsizetype(number->digits.size()));
    if (digits.isEmpty())
        return Reading::Ok;
    // In ten-thousandths: digits x 10^scaled.
    const qint64 scaled = number->exponent + 4;
    const qsizetype kept = scaled >= 0 ? digits.size() : digits.size() + scaled;
    if (kept > 20 || (scaled >= 0 && digits.size() + scaled > 20))
        return Reading::OutOfRange;
    unsigned __int128 magnitude = 0; // up to 20 digits
    for (qsizetype i = 0; i < std::max<qsizetype>(kept, 0); ++i)
        magnitude = magnitude * 10 + unsigned(digits[i] - '0');
    if (scaled > 0) {
        for (qint64 i = 0; i < scaled; ++i)
            magnitude *= 10;
    } else if (kept < digits.size()) {
        // The dropped digits round the kept ones, ties to even.
        const qsizetype first = std::max<qsizetype>(kept, 0);
        const int roundDigit = kept < 0 ? 0 : digits[first] - '0';
        bool beyond = false;
        for (qsizetype i = first + (kept < 0 ? 0 : 1); i < digits.size() && !beyond; ++i)
            beyond = digits[i] != '0';
        if (kept < 0)
            beyond = beyond || roundDigit != 0;
        const bool up = roundDigit > 5 || (roundDigit == 5 && (beyond || (magnitude & 1)));
        if (up)
            ++magnitude;
    }
    using Wide = unsigned __int128;
    const Wide limit = Wide(std::numeric_limits<qint64>::max()) + (number->negative ? 1 : 0);
    if (magnitude > limit)
        return Reading::OutOfRange;
    *value = number->negative ? qint64(0 - quint64(magnitude)) : qint64(magnitude);
    return Reading::Ok;
}

PriceEngine::Reading PriceEngine::readAmount(QStringView text, long double* value) const
{
    const std::optional<DecimalText> number = parseDecimal(text, m_decimalPoint);
    if (!number)
        return Reading::NotANumber;
    *value = 0;
    if (number->digits.empty())
        return Reading::Ok;
    const QByteArray plain = (number->negative ? QByteArray("-") : QByteArray()) +
                             QByteArray::fromStdString(number->digits) + 'e' +
                             QByteArray::number(number->exponent);
    long double read = 0;
    const auto result = std::from_chars(plain.constData(), plain.constData() + plain.size(), read);
    if (result.ec == std::errc::result_out_of_range)
        return number->exponent + qint64(number->digits.size()) > 0 ? Reading::OutOfRange : Reading::Ok;
    if (result.ec != std::errc())
        return Reading::NotANumber;
    *value = read;
    return Reading::Ok;
}
