#pragma once

class QListWidget;
class QSplitter;
class QWidget;

// What the main window's settings are read from and applied to, besides the keyword manager's
// bound controls and the catalog manager. The main window fills it; nothing here is owned.
struct SettingsTargets
{
    QWidget* window = nullptr;          // its geometry is the stored placement
    QSplitter* splitter = nullptr;      // holds the grid; its sizes give the grid's height
    QWidget* grid = nullptr;            // the results grid: height and font
    QListWidget* catalogList = nullptr; // the catalog list: items in display order, font
};

// The main window's settings, loaded once it is built and saved first thing when it is destroyed.
// Each step ends quietly at the first value it cannot read or write; the next step runs as usual and
// nothing is shown to the user, except once at start-up when the whole file was too large to read
// and was set aside. LoadSettings reads the store once for all the steps, and
// SaveSettings writes it once, in one atomic replacement of the whole file.
void LoadSettings(const SettingsTargets& targets);
void SaveSettings(const SettingsTargets& targets);

// The steps, in the order LoadSettings and SaveSettings run them; alone, each opens the store itself.
void LoadWindowLayout(const SettingsTargets& targets);
void LoadCatalogList();
void LoadKeywordHistory();
void LoadMatchCase();
void LoadJoinOperators();
void LoadFonts(const SettingsTargets& targets);

void SaveWindowLayout(const SettingsTargets& targets);
void SaveCatalogList(const SettingsTargets& targets);
void SaveKeywordHistory();
void SaveMatchCase();
void SaveJoinOperators();
void SaveFonts(const SettingsTargets& targets);

// Stored grid heights and font sizes beyond these are ignored: they come from a damaged or
// hand-edited file and would make the window unusable.
inline constexpr int MaxStoredGridHeight = 16384;
inline constexpr int MaxStoredFontSize = 500;
