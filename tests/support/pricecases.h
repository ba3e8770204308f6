/*
 * Supplies one shared table of price-change cases, so that each driver of the price engine can run
 * the same inputs and compare against the same expected records and error messages. Each PriceCase
 * is a record, an operation with its amount text, the rounding and free-text choices, and the
 * outcome. PriceCases builds the list fresh on every call, with two small lambdas producing the
 * recurring error messages. In every case whose error is non-empty, expected equals record, which
 * is how the table states that a failing change leaves the record untouched.
 */
#pragma once

#include <QList>
#include <QString>

// The price changes every driver of the price engine must agree on (the engine itself, the Change
// Prices dialog, tolvane-search --change-prices), under U.S. English with the symbols "." "," "$".
// operation: '%' percentage, '+', '-', 'x', '/' value. error: the conversion error's message, or
// empty; a failing record stays as it was.
struct PriceCase
{
    // Row label for data-driven tests; it names the rule the case pins down.
    const char* name;
    // The record text before the change; the price is found inside it, e.g. "$1,234.50" in the
    // widget record.
    QString record;
    char operation;
    // The amount exactly as typed: blanks, an exponent such as "1e2", an empty text or a comma are
    // all handed to the engine unchanged.
    QString amount;
    // True rounds the new price to a whole number, half away from zero: 12.49 becomes 12.00 and
    // 12.50 becomes 13.00, while 1.00 - 3.7 = -2.7 is shown as "$(2.00)".
    bool round;
    // Text written right after the new price; "*" turns "$1.00" into "$1.00*".
    QString freeText;
    QString expected;
    QString error;
};

inline QList<PriceCase> PriceCases()
{
    // Worked through the first cases: 1,234.50 + 10 gives 1,244.50, 50% of it gives 617.25, and
    // 110% gives 1,357.95.
    const QString widget = QStringLiteral("Widget, blue $1,234.50 each");
    // An empty QString, used both for "no free text" and for "no error".
    const QString none;
    // Message for an amount the conversion cannot read, quoting the text it was given: "", "1,5",
    // or "A12" when the currency fallback takes a letter.
    const auto notANumber = [](const QString& text) {
        return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
    };
    // The quoted old price carries no grouping symbols: "900,000,000,000,000.00" in the record
    // appears as "900000000000000.00" in the message.
    const auto outOfRange = [](const QString& text) {
        return QStringLiteral("The new price of '%1' is out of range.").arg(text);
    };
    return {
        {"worked example, +10", widget, '+', "10", false, none, "Widget, blue $1,244.50 each", none},
        {"worked example, 50%", widget, '%', "50", false, none, "Widget, blue $617.25 each", none},
        {"110% raises by a tenth", widget, '%', "110", false, none, "Widget, blue $1,357.95 each", none},
        {"104% of 19.99", "Lamp 19.99", '%', "104", false, none, "Lamp 20.79", none},
        {"lone decimal symbol, no currency: skipped", "Total 12.50 incl. VAT", '+', "1", false, none,
         "Total 12.50 incl. VAT", none},
        {"lone decimal symbol, currency fallback", "Total $12 incl. VAT", '+', "1", false, none,
         "Total $13.00 incl. VAT", none},
        {"currency fallback, two digits", "Price $25", '+', "0", false, none, "Price $25.00", none},
        {"currency fallback, one digit: skipped", "Price $5", '+', "0", false, none, "Price $5", none},
        {"currency fallback takes the blank", "Price $ 12", '+', "0", false, none, "Price $12.00", none},
        {"grouping and decimals on zero change", "Item 1234.5", '+', "0", false, none, "Item 1,234.50", none},
        {"percentage 0", widget, '%', "0", false, none, "Widget, blue $0.00 each", none},
        {"division by 0 reformats", "Item 1234.5", '/', "0", false, none, "Item 1,234.50", none},
        {"round 12.49", "Tray $12.49", '+', "0", true, none, "Tray $12.00", none},
        {"round 12.50", "Tray $12.50", '+', "0", true, none, "Tray $13.00", none},
        {"round a negative price toward zero", "Tray $1.00", '-', "3.7", true, none, "Tray $(2.00)", none},
        {"free text after the price", "Bowl $1.00", '+', "0", false, "*", "Bowl $1.00*", none},
        {"negative price, the locale's pattern", "Bowl $1.00", '-', "4.2", false, none, "Bowl $(3.20)", none},
        {"percentage truncates toward zero", "Pen 1.00", '%', "33.33", false, none, "Pen 0.33", none},
        {"multiplication, shown half away from zero", "Pen 10.01", 'x', "1.5", false, none, "Pen 15.02",
         none},
        {"division truncates", "Pen 10.00", '/', "3", false, none, "Pen 3.33", none},
        {"amount with decimals and blanks", "Pen 10.00", '+', " 0.5 ", false, none, "Pen 10.50", none},
        {"amount with an exponent", "Pen 10.00", '+', "1e2", false, none, "Pen 110.00", none},
        {"shown half away from zero", "Pen 1.235", '+', "0", false, none, "Pen 1.24", none},
        {"only the last decimal symbol counts", "v1.2 kettle 3.50", '+', "1", false, none, "v1.2 kettle 4.50",
         none},
        {"empty amount", widget, '+', "", false, none, widget, notANumber("")},
        {"amount with a comma", widget, '+', "1,5", false, none, widget, notANumber("1,5")},
        {"currency fallback takes a letter", "Code $A12", '+', "1", false, none, "Code $A12",
         notANumber("A12")},
        {"old price too large", "Yacht 99,999,999,999,999,999.00", '+', "0", false, none,
         "Yacht 99,999,999,999,999,999.00",
         QStringLiteral("'99999999999999999.00' is out of range for a price.")},
        {"product too large", "Yacht 900,000,000,000,000.00", '%', "200", false, none,
         "Yacht 900,000,000,000,000.00", outOfRange("900000000000000.00")},
        {"sum too large", "Yacht 922,337,203,685,477.00", '+', "1", false, none,
         "Yacht 922,337,203,685,477.00", outOfRange("922337203685477.00")},
        {"largest price", "Yacht 922,337,203,685,476.00", '+', "1", false, none,
         "Yacht 922,337,203,685,477.00", none},
        {"rounding up past the largest", "Yacht 922,337,203,685,477.5807", '+', "0", true, none,
         "Yacht 922,337,203,685,477.5807", outOfRange("922337203685477.5807")},
        {"amount too large for the product", "Pen 1.00", 'x', "1e20", false, none, "Pen 1.00",
         outOfRange("1.00")},
        {"amount beyond any number", "Pen 1.00", 'x', "1e99999", false, none, "Pen 1.00",
         QStringLiteral("'1e99999' is out of range for an amount.")},
    };
}
