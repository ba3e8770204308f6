#pragma once

#include <QFont>
#include <QString>

// Where a text of the page's margin goes: one of three places along the top or the bottom edge.
enum class PagePosition
{
    None,
    TopLeft,
    TopCenter,
    TopRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};

// Which lines the grid's print draws.
enum class PrintBorders
{
    None,
    Grid,
    Around,
    Horizontal,
    Vertical,
    AroundHorizontal,
    AroundVertical
};

// Where the title goes above the first page's rows.
enum class TitleAlignment
{
    None,
    Left,
    Center,
    Right
};

// The user's print choices for the results grid. Lengths are in millimetres. The defaults print the
// bare grid: no header, footer, title, date, time, page numbers or borders, portrait, unscaled.
struct PrintOptions
{
    // Borders
    PrintBorders borders = PrintBorders::None;
    double borderWidthMm = 0.2;

    // General
    bool repeatCaptions = true; // the caption row at the top of every page, not only the first
    bool fitToPage = false;     // every column scaled with the grid's widths to the page's width
    bool wrapRecords = true;    // a record wider than its column goes on over more lines
    bool highlightMatches = false; // the parts of the records that matched, marked as on screen

    // Fonts
    QFont gridFont = defaultFont();
    QFont captionFont = defaultFont();
    QFont headerFont = defaultFont();
    QFont titleFont = defaultFont();

    // Date and time
    PagePosition datePosition = PagePosition::None;
    PagePosition timePosition = PagePosition::None;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("HH:mm");

    // Title, header and footer
    TitleAlignment titleAlignment = TitleAlignment::None;
    QString title; // one or more lines
    PagePosition headerPosition = PagePosition::None;
    QString header;
    PagePosition footerPosition = PagePosition::None;
    QString footer;

    // Pages
    PagePosition pageNumberPosition = PagePosition::None;
    QString pageNumberPrefix;
    QString pageNumberSeparator = QStringLiteral("/");
    bool pageCountShown = true; // "3/12" rather than "3"

    // Margins: the content's distance from each paper edge, and the header's and footer's
    // distance from the top and bottom edges.
    double leftMarginMm = 15;
    double rightMarginMm = 15;
    double topMarginMm = 20;
    double bottomMarginMm = 20;
    double headerMarginMm = 8;
    double footerMarginMm = 8;

    // Spacing
    double rowSpacingMm = 0.5;    // above and below the text of each row
    double columnSpacingMm = 1.0; // before and after the text of each cell
    double titleSpacingMm = 3.0;  // between the title and the rows

    // Orientation
    bool landscape = false;

    static QFont defaultFont();

    bool operator==(const PrintOptions& other) const = default;
};

// Reading and writing the print choices in the settings store (key "PrintSettings"). A value that
// is missing, mistyped or out of range keeps its default, so a damaged file never stops a print.
PrintOptions ReadPrintOptions();
void WritePrintOptions(const PrintOptions& options);
