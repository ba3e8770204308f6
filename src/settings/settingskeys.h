#pragma once

#include <QLatin1String>

// Where each setting lives in the settings store: key paths relative to the program's root, one
// path segment per key level.
namespace SettingsKey {

inline constexpr QLatin1String MainWindow{"MainWindow"};
inline constexpr QLatin1String CatalogList{"Catalogs/List"};
inline constexpr QLatin1String History{"Keywords/History"}; // + "/1" to "/3", "/PriceFrom", "/PriceTo"
inline constexpr QLatin1String PriceRange{"Keywords/PriceRange"};
inline constexpr QLatin1String MatchCase{"Keywords/MatchCase"};
inline constexpr QLatin1String RadioAnd{"Keywords/RadioAND"};

// The options dialog's keys.
inline constexpr QLatin1String Catalogs{"Catalogs"};
inline constexpr QLatin1String Keywords{"Keywords"};
inline constexpr QLatin1String Results{"Results"};

} // namespace SettingsKey
