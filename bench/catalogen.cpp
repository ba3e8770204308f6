// Writes a deterministic price-list catalog of about the requested size for the benchmark:
// records of 60 to 140 bytes, about one in ten ended by CR LF, a few lines longer than the default
// maximum line length, some words with accents. Usage: catalogen OUTPUT MEBIBYTES [ket]
// With "ket" the catalog is the hard one for a wildcard: "ket" stands inside other words (basket,
// bracket, jacket, market, ticket) in a third of the records, and "le" nowhere after it but in the
// kettles of 4% of them, so ket*le has many candidates and few matches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// xorshift64*: the same file on every machine and every run.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    unsigned below(unsigned n) { return unsigned((next() >> 33) % n); }

private:
    uint64_t m_state;
};

const char* const Products[] = {
    "kettle",   "Kettle",   "toaster", "blender", "sofa",       "couch",    "lamp",   "chair",  "table",
    "mixer",    "grinder",  "kestrel", "carafe",  "teapot",     "saucepan", "skillet", "wok",   "colander",
    "ladle",    "spatula",  "whisk",   "Toaster", "armchair",   "bookcase", "mirror", "rug",    "divan",
    "settee",   "desk",     "stool",   "cabinet", "dresser",    "wardrobe", "bench",  "clock",  "vase",
    "pillow",   "blanket",  "curtain", "cushion", "plate",      "bowl",     "cup",    "mug",    "jug",
};
const char* const Adjectives[] = {
    "stainless", "brushed",  "matte",   "glossy",  "compact", "deluxe",  "classic", "modern",  "rustic",
    "vintage",   "steel",    "oak",     "walnut",  "ceramic", "glass",   "copper",  "cast-iron", "bamboo",
    "crème",     "café",     "Größe",   "naïve",   "Ærø",     "ÉLAN",    "señor",   "blå",     "électrique",
    "large",     "small",    "medium",  "blue",    "red",     "green",   "black",   "white",   "grey",
};
// The vocabulary of the "ket" catalog: no "ket" and no "le" in any word but those put in on purpose.
const char* const PlainProducts[] = {
    "lamp",     "chair",  "sofa",    "mixer",   "grinder",  "carafe",   "teapot",  "wok",
    "rug",      "mirror", "desk",    "stool",   "bench",    "clock",    "vase",    "mug",
    "jug",      "bowl",   "cup",     "plate",   "armchair", "bookcase", "cabinet", "dresser",
    "wardrobe", "pillow", "cushion", "curtain", "whisk",    "divan",
};
const char* const PlainAdjectives[] = {
    "brushed", "matte",  "glossy",  "compact", "deluxe", "classic", "modern", "rustic", "vintage", "steel",
    "oak",     "walnut", "ceramic", "glass",   "copper", "bamboo",  "crème",  "café",   "Größe",   "naïve",
    "large",   "small",  "medium",  "blue",    "red",    "green",   "black",  "white",  "grey",    "blå",
};
const char* const KetWords[] = {"basket", "bracket", "jacket", "market", "ticket"};
const char* const Units[] = {"pcs", "set", "box", "l", "kg", "m", "pair", "pack"};
const char* const Currencies[] = {"EUR", "USD", "GBP", "CHF", "SEK"};

template <size_t N>
const char* pick(Random& random, const char* const (&words)[N])
{
    return words[random.below(N)];
}

void appendKetRecord(std::string& out, Random& random)
{
    const size_t start = out.size();
    const unsigned target = 60 + random.below(81);
    char head[48];
    std::snprintf(head, sizeof head, "%c%c-%05u ", 'A' + random.below(26), 'A' + random.below(26),
                  random.below(100000));
    out += head;
    out += pick(random, PlainAdjectives);
    out += ' ';
    out += pick(random, PlainProducts);
    // One record in three holds a word with "ket"; one in eight of those is a kettle (4% in all).
    const unsigned ket = random.below(24);
    const char* ketWord = ket == 0 ? "kettle" : ket < 8 ? pick(random, KetWords) : nullptr;
    char tail[64];
    const int tailLength =
        std::snprintf(tail, sizeof tail, " %u %s %u.%02u %s", 1 + random.below(24), pick(random, Units),
                      random.below(2000), random.below(100), pick(random, Currencies));
    while (out.size() - start + size_t(tailLength) < target) {
        out += ' ';
        if (ketWord && random.below(3) == 0) {
            out += ketWord;
            ketWord = nullptr;
        } else {
            out += random.below(3) == 0 ? pick(random, PlainProducts) : pick(random, PlainAdjectives);
        }
    }
    if (ketWord) {
        out += ' ';
        out += ketWord;
    }
    out.append(tail, size_t(tailLength));
    if (random.below(10) == 0)
        out += '\r';
    out += '\n';
}

void appendRecord(std::string& out, Random& random, uint64_t lineNumber)
{
    const size_t start = out.size();
    const unsigned target = 60 + random.below(81);
    char head[48];
    std::snprintf(head, sizeof head, "%c%c-%05u ", 'A' + random.below(26), 'A' + random.below(26),
                  random.below(100000));
    out += head;
    out += pick(random, Adjectives);
    out += ' ';
    out += pick(random, Products);
    // A rare word: about one record in a hundred thousand.
    if (random.below(100000) == 0)
        out += " from Zanzibar";
    char tail[64];
    const int tailLength = std::snprintf(tail, sizeof tail, " %u %s %u.%02u %s", 1 + random.below(24),
                                         pick(random, Units), random.below(2000), random.below(100),
                                         pick(random, Currencies));
    while (out.size() - start + size_t(tailLength) < target) {
        out += ' ';
        out += random.below(3) == 0 ? pick(random, Products) : pick(random, Adjectives);
    }
    out.append(tail, size_t(tailLength));
    // A few lines far beyond the default maximum line length (filler only past the start, so the
    // shortened record and the whole line give the same matches).
    if (lineNumber % 1'000'003 == 17)
        out.append(2100 + random.below(3000), '.');
    if (random.below(10) == 0)
        out += '\r';
    out += '\n';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "ket") == 0)) {
        std::fprintf(stderr, "usage: catalogen OUTPUT MEBIBYTES [ket]\n");
        return 2;
    }
    const bool ket = argc == 4;
    const uint64_t wanted = std::strtoull(argv[2], nullptr, 10) << 20;
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 2;
    }
    Random random(0x7017A4EDE5C0FFEEULL);
    std::string chunk;
    chunk.reserve((4 << 20) + 8192);
    uint64_t written = 0;
    uint64_t lineNumber = 0;
    while (written < wanted) {
        chunk.clear();
        while (chunk.size() < (4u << 20) && written + chunk.size() < wanted)
            ket ? appendKetRecord(chunk, random) : appendRecord(chunk, random, ++lineNumber);
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
            std::perror(argv[1]);
            return 2;
        }
        written += chunk.size();
    }
    return std::fclose(file) == 0 ? 0 : 2;
}
