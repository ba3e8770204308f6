/*
 * Loads and saves the print options as named values under one settings key, one value per field.
 * Reading starts from PrintOptions' defaults and passes each name through OptionsReader, which
 * checks that the value exists, swallows RegistryError and range-checks before it assigns, so any
 * unfit value keeps its default. Enums are stored as integers, flags as booleans, lengths as
 * decimal text in millimetres and fonts as QFont::toString text. Writing stores every field in
 * those same forms and names, so a write followed by a read gives the same options back.
 */
#include "printoptions.h"

#include "registry.h"

#include <optional>

namespace {

// The one key both ReadPrintOptions and WritePrintOptions open.
const QString Key = QStringLiteral("PrintSettings");

// Reads one value into its field, leaving the default when the value is absent or unfit.
class OptionsReader
{
public:
    explicit OptionsReader(Registry& registry) : m_registry(registry) {}

    // Checking existence first keeps an absent value from reaching the read; a value of the wrong
    // type throws RegistryError, which is dropped so the field keeps its value.
    void flag(const QString& name, bool& field)
    {
        if (!m_registry.valueExists(name))
            return;
        try {
            field = m_registry.readBool(name);
        } catch (const RegistryError&) {
        }
    }

    // last is the highest enumerator accepted, and every enum here counts up from 0 without gaps,
    // so any integer from 0 to int(last) is a valid value: for Borders, last is AroundVertical
    // (6), so 7 or -1 is ignored.
    template <typename Enum> void choice(const QString& name, Enum& field, Enum last)
    {
        if (!m_registry.valueExists(name))
            return;
        try {
            const int value = m_registry.readInteger(name);
            if (value >= 0 && value <= int(last))
                field = Enum(value);
        } catch (const RegistryError&) {
        }
    }

    void text(const QString& name, QString& field)
    {
        if (const std::optional<QString> value = string(name))
            field = *value;
    }

    void length(const QString& name, double& field, double low, double high)
    {
        const std::optional<QString> value = string(name);
        if (!value)
            return;
        bool ok = false;
        const double mm = value->toDouble(&ok);
        if (ok && mm >= low && mm <= high)
            field = mm;
    }

    // QFont::toString writes the family first and the point size second, so "Arial,10,..." passes
    // the check while a second field that is zero, negative or not a number is rejected before
    // fromString is tried; a failing fromString also keeps the field.
    void font(const QString& name, QFont& field)
    {
        const std::optional<QString> value = string(name);
        // The size is the second field; a font without a size of its own is not one we wrote.
        QFont font;
        if (value && value->section(QLatin1Char(','), 1, 1).toDouble() > 0 && font.fromString(*value))
            field = font;
    }

private:
    // Shared by text, length and font: nullopt both when the value is absent and when reading it
    // throws.
    std::optional<QString> string(const QString& name)
    {
        if (!m_registry.valueExists(name))
            return std::nullopt;
        try {
            return m_registry.readString(name);
        } catch (const RegistryError&) {
            return std::nullopt;
        }
    }

    Registry& m_registry;
};

QString lengthText(double mm)
{
    return QString::number(mm, 'g', 6);
}

} // namespace

// Both PrintOptions' field defaults and a read that finds no usable font end up with this 8-point
// font.
QFont PrintOptions::defaultFont()
{
    // Where the face is missing the platform's default takes its place when the font is used.
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

// Each read assigns only on success, so when the key cannot be opened every field keeps the
// default this object was built with.
PrintOptions ReadPrintOptions()
{
    PrintOptions o;
    Registry registry;
    if (!registry.openKey(Key, false))
        return o;
    OptionsReader read(registry);
    // The border width's lower bound of 0.05 keeps a stored zero or negative width from being
    // read.
    read.choice(QStringLiteral("Borders"), o.borders, PrintBorders::AroundVertical);
    read.length(QStringLiteral("BorderWidth"), o.borderWidthMm, 0.05, 5);
    read.flag(QStringLiteral("RepeatCaptions"), o.repeatCaptions);
    read.flag(QStringLiteral("FitToPage"), o.fitToPage);
    read.flag(QStringLiteral("WrapRecords"), o.wrapRecords);
    read.flag(QStringLiteral("HighlightMatches"), o.highlightMatches);
    read.font(QStringLiteral("GridFont"), o.gridFont);
    read.font(QStringLiteral("CaptionFont"), o.captionFont);
    read.font(QStringLiteral("HeaderFont"), o.headerFont);
    read.font(QStringLiteral("TitleFont"), o.titleFont);
    // Every PagePosition choice passes BottomRight as its last, so all seven positions, None
    // included, are accepted.
    read.choice(QStringLiteral("DatePosition"), o.datePosition, PagePosition::BottomRight);
    read.choice(QStringLiteral("TimePosition"), o.timePosition, PagePosition::BottomRight);
    read.text(QStringLiteral("DateFormat"), o.dateFormat);
    read.text(QStringLiteral("TimeFormat"), o.timeFormat);
    read.choice(QStringLiteral("TitleAlignment"), o.titleAlignment, TitleAlignment::Right);
    read.text(QStringLiteral("Title"), o.title);
    read.choice(QStringLiteral("HeaderPosition"), o.headerPosition, PagePosition::BottomRight);
    read.text(QStringLiteral("Header"), o.header);
    read.choice(QStringLiteral("FooterPosition"), o.footerPosition, PagePosition::BottomRight);
    read.text(QStringLiteral("Footer"), o.footer);
    read.choice(QStringLiteral("PageNumberPosition"), o.pageNumberPosition, PagePosition::BottomRight);
    read.text(QStringLiteral("PageNumberPrefix"), o.pageNumberPrefix);
    read.text(QStringLiteral("PageNumberSeparator"), o.pageNumberSeparator);
    read.flag(QStringLiteral("PageCountShown"), o.pageCountShown);
    read.length(QStringLiteral("LeftMargin"), o.leftMarginMm, 0, 100);
    read.length(QStringLiteral("RightMargin"), o.rightMarginMm, 0, 100);
    read.length(QStringLiteral("TopMargin"), o.topMarginMm, 0, 100);
    read.length(QStringLiteral("BottomMargin"), o.bottomMarginMm, 0, 100);
    read.length(QStringLiteral("HeaderMargin"), o.headerMarginMm, 0, 100);
    read.length(QStringLiteral("FooterMargin"), o.footerMarginMm, 0, 100);
    read.length(QStringLiteral("RowSpacing"), o.rowSpacingMm, 0, 20);
    read.length(QStringLiteral("ColumnSpacing"), o.columnSpacingMm, 0, 20);
    read.length(QStringLiteral("TitleSpacing"), o.titleSpacingMm, 0, 50);
    read.flag(QStringLiteral("Landscape"), o.landscape);
    return o;
}

// Writes the same names ReadPrintOptions reads; the result of opening the key is not checked
// before the writes.
void WritePrintOptions(const PrintOptions& o)
{
    Registry registry;
    registry.openKey(Key, true);
    registry.writeInteger(QStringLiteral("Borders"), int(o.borders));
    registry.writeString(QStringLiteral("BorderWidth"), lengthText(o.borderWidthMm));
    registry.writeBool(QStringLiteral("RepeatCaptions"), o.repeatCaptions);
    registry.writeBool(QStringLiteral("FitToPage"), o.fitToPage);
    registry.writeBool(QStringLiteral("WrapRecords"), o.wrapRecords);
    registry.writeBool(QStringLiteral("HighlightMatches"), o.highlightMatches);
    registry.writeString(QStringLiteral("GridFont"), o.gridFont.toString());
    registry.writeString(QStringLiteral("CaptionFont"), o.captionFont.toString());
    registry.writeString(QStringLiteral("HeaderFont"), o.headerFont.toString());
    registry.writeString(QStringLiteral("TitleFont"), o.titleFont.toString());
    registry.writeInteger(QStringLiteral("DatePosition"), int(o.datePosition));
    registry.writeInteger(QStringLiteral("TimePosition"), int(o.timePosition));
    registry.writeString(QStringLiteral("DateFormat"), o.dateFormat);
    registry.writeString(QStringLiteral("TimeFormat"), o.timeFormat);
    registry.writeInteger(QStringLiteral("TitleAlignment"), int(o.titleAlignment));
    registry.writeString(QStringLiteral("Title"), o.title);
    registry.writeInteger(QStringLiteral("HeaderPosition"), int(o.headerPosition));
    registry.writeString(QStringLiteral("Header"), o.header);
    registry.writeInteger(QStringLiteral("FooterPosition"), int(o.footerPosition));
    registry.writeString(QStringLiteral("Footer"), o.footer);
    registry.writeInteger(QStringLiteral("PageNumberPosition"), int(o.pageNumberPosition));
    registry.writeString(QStringLiteral("PageNumberPrefix"), o.pageNumberPrefix);
    registry.writeString(QStringLiteral("PageNumberSeparator"), o.pageNumberSeparator);
    registry.writeBool(QStringLiteral("PageCountShown"), o.pageCountShown);
    registry.writeString(QStringLiteral("LeftMargin"), lengthText(o.leftMarginMm));
    registry.writeString(QStringLiteral("RightMargin"), lengthText(o.rightMarginMm));
    registry.writeString(QStringLiteral("TopMargin"), lengthText(o.topMarginMm));
    registry.writeString(QStringLiteral("BottomMargin"), lengthText(o.bottomMarginMm));
    registry.writeString(QStringLiteral("HeaderMargin"), lengthText(o.headerMarginMm));
    registry.writeString(QStringLiteral("FooterMargin"), lengthText(o.footerMarginMm));
    registry.writeString(QStringLiteral("RowSpacing"), lengthText(o.rowSpacingMm));
    registry.writeString(QStringLiteral("ColumnSpacing"), lengthText(o.columnSpacingMm));
    registry.writeString(QStringLiteral("TitleSpacing"), lengthText(o.titleSpacingMm));
    registry.writeBool(QStringLiteral("Landscape"), o.landscape);
    registry.close();
}
