#pragma once

// The program-wide options the options dialog edits, between the settings store and where they
// live: the catalogs' scan limits and record delimiter, the keyword boxes' font and history limit,
// and what a saved results file holds.

// Applies the stored options. Each of the three groups stops quietly at its first value that is
// missing, mistyped or out of range; what was applied before it stays, the rest keep their values.
void ReadOptionsFromStore();

// Stores the options as they are now. Throws RegistryError when the store cannot be written.
void WriteOptionsToStore();

// Keyword font sizes beyond this are not taken from the store.
inline constexpr int MaxKeywordFontSize = 500;
