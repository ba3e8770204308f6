#pragma once

#include <QByteArray>

#include <map>
#include <optional>

// Keyword (as typed, UTF-8, compared byte by byte) -> its synonyms joined by "|". Each synonym is
// expression text and goes into the search expression unchanged.
using SynonymTable = std::map<QByteArray, QByteArray>;

inline std::optional<QByteArray> FindSynonyms(const SynonymTable& table, const QByteArray& keyword)
{
    const auto it = table.find(keyword);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}
