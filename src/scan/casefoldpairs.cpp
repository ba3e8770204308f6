// A build-time tool: prints every character of the first two planes that case folding changes,
// with what it folds to, as C++ initialisers sorted by the folded character. The scan compiles the
// list in, so a caseless search knows which characters fold together without asking Qt about
// 130,000 characters at each start. Run with the Qt the program runs with, so both fold alike.
#include <QChar>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

int main()
{
    std::vector<std::pair<char32_t, char32_t>> pairs; // folded, character
    // No character past the first two planes has a case (the planes above hold ideographs, tags
    // and private use).
    for (char32_t u = 0; u <= 0x1FFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const char32_t folded = QChar::toCaseFolded(u);
        if (folded != u)
            pairs.emplace_back(folded, u);
    }
    std::sort(pairs.begin(), pairs.end());
    std::puts("// Made by casefoldpairs at build time: {folded, character}, sorted.");
    for (const auto& [folded, character] : pairs)
        std::printf("{0x%X, 0x%X},\n", unsigned(folded), unsigned(character));
    return 0;
}
