#include "keywordmatcher.h"

#include "keywordsyntax.h"
#include "recordtext.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

using KeywordSyntax::AnyRun;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char32_t decodeCharacter(QByteArrayView character)
{
    const QString text = QString::fromUtf8(character);
    return text.isEmpty() ? 0 : text.toUcs4().value(0);
}

struct FoldPair
{
    char32_t folded;
    char32_t character;
};

// Every character case folding changes, by what it folds to: listed at build time (casefoldpairs),
// since walking the planes at run time cost every caseless search a millisecond to start.
constexpr FoldPair FoldPairs[] = {
#include "casefoldpairs.inc"
};

// The characters that fold to the same character as c, c among them: the library's caseless
// equivalence (simple case folding). The folded form comes first.
QList<char32_t> caseClass(char32_t c)
{
    const char32_t folded = QChar::toCaseFolded(c);
    const auto [first, last] = std::equal_range(
        std::begin(FoldPairs), std::end(FoldPairs), FoldPair{folded, 0},
        [](const FoldPair& a, const FoldPair& b) { return a.folded < b.folded; });
    QList<char32_t> members{folded};
    for (auto it = first; it != last; ++it)
        members.append(it->character);
    return members;
}

QByteArray utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

} // namespace

bool KeywordMatcher::Accepts(QByteArrayView expression)
{
    if (!expression.isValidUtf8())
        return false;
    for (qsizetype i = 0; i < expression.size();) {
        const char c = expression[i];
        if (c == '|' || c == '.') {
            ++i;
        } else if (c == '\\' && i + 1 < expression.size() && KeywordSyntax::isEscaped(expression[i + 1])) {
            i += 2;
        } else if (c == '(' && expression.sliced(i).startsWith(AnyRun)) {
            i += AnyRun.size();
        } else if (KeywordSyntax::isPlainByte(c)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool KeywordMatcher::prepare(QByteArrayView expression, bool caseless, bool dotAll)
{
    m_alternatives.clear();
    m_dotAll = dotAll;
    if (!Accepts(expression))
        return false;
    m_alternatives.emplace_back();
    bool pieceOpen = false; // the current piece has items
    const auto current = [this, &pieceOpen]() -> Piece& {
        Alternative& alternative = m_alternatives.back();
        if (!pieceOpen) {
            alternative.pieces.emplace_back();
            pieceOpen = true;
        }
        return alternative.pieces.back();
    };
    for (qsizetype i = 0; i < expression.size();) {
        const char c = expression[i];
        if (c == '|') {
            m_alternatives.emplace_back();
            pieceOpen = false;
            ++i;
        } else if (c == '(') {
            // "(?:.*)": the piece ends; a run of them is one.
            if (m_alternatives.back().pieces.empty() && !pieceOpen)
                m_alternatives.back().openStart = true;
            pieceOpen = false;
            i += AnyRun.size();
        } else if (c == '.') {
            Item any;
            any.kind = Item::Kind::Any;
            current().items.push_back(any);
            current().hasAny = true;
            ++i;
        } else if (c == '\\') {
            addCharacter(current(), expression.sliced(i + 1, 1), caseless);
            i += 2;
        } else {
            const auto lead = static_cast<unsigned char>(c);
            const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            addCharacter(current(), expression.sliced(i, length), caseless);
            i += length;
        }
    }
    for (Alternative& alternative : m_alternatives) {
        for (Piece& piece : alternative.pieces)
            finish(piece, caseless);
    }
    return true;
}

void KeywordMatcher::addCharacter(Piece& piece, QByteArrayView character, bool caseless)
{
    const char32_t code = decodeCharacter(character);
    piece.characters.push_back(caseless ? QChar::toCaseFolded(code) : code);
    Item item;
    item.kind = Item::Kind::Exact;
    item.bytes = character.toByteArray();
    if (caseless) {
        const QList<char32_t> others = caseClass(decodeCharacter(character));
        const bool asciiPair = others.size() == 2 && others[0] < 0x80 && others[1] < 0x80;
        if (character.size() == 1 && (others.size() == 1 || asciiPair)) {
            item.kind = Item::Kind::AsciiFold;
            item.bytes =
                QByteArray(1, isAsciiLetter(character[0]) ? char(character[0] | 0x20) : character[0]);
        } else if (others.size() > 1) {
            item.kind = Item::Kind::Forms;
            for (const char32_t other : others)
                item.forms.append(utf8Of(other));
        }
    }
    // Runs of the same kind are compared as one.
    if (!piece.items.empty() && item.kind != Item::Kind::Forms && piece.items.back().kind == item.kind) {
        piece.items.back().bytes += item.bytes;
        return;
    }
    piece.items.push_back(item);
}

void KeywordMatcher::finish(Piece& piece, bool caseless)
{
    // Shorter pieces are compared place by place: as fast as anything for keywords of a few words.
    constexpr size_t LongPiece = 48;
    if (!piece.hasAny && piece.characters.size() > LongPiece) {
        piece.longExact = !caseless;
        piece.longFolded = caseless;
        if (caseless) {
            const auto& p = piece.characters;
            piece.failure.assign(p.size() + 1, 0);
            piece.failure[0] = -1;
            for (size_t i = 1, k = 0; i < p.size(); ++i) {
                while (k > 0 && p[i] != p[k])
                    k = size_t(piece.failure[k]);
                if (p[i] == p[k])
                    ++k;
                piece.failure[i + 1] = int(k);
            }
        }
    }
    const Item& first = piece.items.front();
    switch (first.kind) {
    case Item::Kind::Any:
        for (int b = 0; b < 0x80; ++b)
            piece.firstBytes[b] = true;
        for (int b = 0xC2; b <= 0xF4; ++b)
            piece.firstBytes[b] = true;
        break;
    case Item::Kind::Exact:
        piece.firstBytes[static_cast<unsigned char>(first.bytes[0])] = true;
        break;
    case Item::Kind::AsciiFold: {
        const char c = first.bytes[0];
        piece.firstBytes[static_cast<unsigned char>(c)] = true;
        if (isAsciiLetter(c))
            piece.firstBytes[static_cast<unsigned char>(c & ~0x20)] = true;
        break;
    }
    case Item::Kind::Forms:
        for (const QByteArray& form : first.forms)
            piece.firstBytes[static_cast<unsigned char>(form[0])] = true;
        break;
    }
    const int count = int(std::count(std::begin(piece.firstBytes), std::end(piece.firstBytes), true));
    piece.oneFirst = count == 1;
    if (piece.oneFirst)
        piece.onlyFirst = char(std::find(std::begin(piece.firstBytes), std::end(piece.firstBytes), true) -
                               std::begin(piece.firstBytes));
}

// Where a match of the piece's items starting at `at` ends, or nullptr.
const char* KeywordMatcher::matchItems(const Piece& piece, const char* at, const char* end) const
{
    for (const Item& item : piece.items) {
        switch (item.kind) {
        case Item::Kind::Any: {
            if (at >= end || (!m_dotAll && *at == '\n'))
                return nullptr;
            const int length = RecordText::characterLength(at, end);
            if (length == 0)
                return nullptr;
            at += length;
            break;
        }
        case Item::Kind::Exact:
            if (end - at < item.bytes.size() ||
                std::memcmp(at, item.bytes.constData(), size_t(item.bytes.size())))
                return nullptr;
            at += item.bytes.size();
            break;
        case Item::Kind::AsciiFold: {
            if (end - at < item.bytes.size())
                return nullptr;
            for (const char want : item.bytes) {
                const char got = *at++;
                if (isAsciiLetter(want) ? char(got | 0x20) != want : got != want)
                    return nullptr;
            }
            break;
        }
        case Item::Kind::Forms: {
            const char* next = nullptr;
            for (const QByteArray& form : item.forms) {
                if (end - at >= form.size() && std::memcmp(at, form.constData(), size_t(form.size())) == 0) {
                    next = at + form.size();
                    break;
                }
            }
            if (!next)
                return nullptr;
            at = next;
            break;
        }
        }
    }
    return at;
}

// The first match of the piece in [from, end): where it begins, *matchEnd where it ends.
const char* KeywordMatcher::findPiece(const Piece& piece, const char* from, const char* end,
                                      const char** matchEnd) const
{
    if (piece.longExact) {
        const QByteArray& bytes = piece.items.front().bytes;
        const void* at = memmem(from, size_t(end - from), bytes.constData(), size_t(bytes.size()));
        if (!at)
            return nullptr;
        *matchEnd = static_cast<const char*>(at) + bytes.size();
        return static_cast<const char*>(at);
    }
    if (piece.longFolded)
        return findFolded(piece, from, end, matchEnd);
    for (const char* p = from; p < end; ++p) {
        if (piece.oneFirst) {
            p = static_cast<const char*>(std::memchr(p, piece.onlyFirst, size_t(end - p)));
            if (!p)
                return nullptr;
        } else if (!piece.firstBytes[static_cast<unsigned char>(*p)]) {
            continue;
        }
        if (const char* stop = matchItems(piece, p, end)) {
            *matchEnd = stop;
            return p;
        }
    }
    return nullptr;
}

// Knuth-Morris-Pratt over the text's characters, each folded as the piece's are: every character is
// read once. A byte that starts no character matches nothing.
const char* KeywordMatcher::findFolded(const Piece& piece, const char* from, const char* end,
                                       const char** matchEnd) const
{
    const std::vector<char32_t>& p = piece.characters;
    const size_t m = p.size();
    // Where each of the last m characters began, to give the match's start.
    std::vector<const char*> starts(m);
    size_t k = 0;
    size_t index = 0;
    for (const char* at = from; at < end;) {
        const int length = RecordText::characterLength(at, end);
        if (length == 0) {
            k = 0;
            ++at;
            continue;
        }
        char32_t c = static_cast<unsigned char>(*at);
        if (length > 1) {
            c &= 0x7F >> length;
            for (int i = 1; i < length; ++i)
                c = (c << 6) | (static_cast<unsigned char>(at[i]) & 0x3F);
        }
        c = QChar::toCaseFolded(c);
        starts[index++ % m] = at;
        at += length;
        while (k > 0 && p[k] != c)
            k = size_t(piece.failure[k]);
        if (p[k] == c)
            ++k;
        if (k == m) {
            *matchEnd = at;
            return starts[(index - m) % m];
        }
    }
    return nullptr;
}

// Every piece is of fixed length in characters, so the earliest place of each piece after the one
// before it is as good as any: when that placing fails, every other one does.
bool KeywordMatcher::matchAlternative(const Alternative& alternative, const char* from, const char* end,
                                      const char** start, const char** stop) const
{
    if (alternative.pieces.empty()) {
        *start = *stop = from;
        return true;
    }
    const char* searchFrom = from;
    while (searchFrom < end) {
        const char* pieceEnd = nullptr;
        const char* first = findPiece(alternative.pieces.front(), searchFrom, end, &pieceEnd);
        if (!first)
            return false;
        // Without dotAll the other pieces must be in the same line.
        const char* limit = end;
        if (!m_dotAll) {
            const void* lf = std::memchr(pieceEnd, '\n', size_t(end - pieceEnd));
            limit = lf ? static_cast<const char*>(lf) : end;
        }
        const char* p = pieceEnd;
        bool found = true;
        for (size_t i = 1; i < alternative.pieces.size() && found; ++i) {
            const char* next = findPiece(alternative.pieces[i], p, limit, &p);
            found = next != nullptr;
        }
        if (found) {
            *start = first;
            if (alternative.openStart) {
                // The match begins at the start of its line (or of the search).
                const char* lineStart = first;
                while (lineStart > from && (m_dotAll || lineStart[-1] != '\n'))
                    --lineStart;
                *start = lineStart;
            }
            *stop = p;
            return true;
        }
        if (m_dotAll || limit == end)
            return false;
        searchFrom = limit + 1;
    }
    return false;
}

bool KeywordMatcher::match(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                           qsizetype* matchEnd) const
{
    const char* begin = text.data() ? text.data() : "";
    const char* end = begin + text.size();
    if (m_cache.size() != m_alternatives.size())
        m_cache.assign(m_alternatives.size(), Cached());
    qsizetype bestStart = -1;
    qsizetype bestStop = -1;
    for (size_t i = 0; i < m_alternatives.size(); ++i) {
        qsizetype s = -1;
        qsizetype e = -1;
        Cached& cached = m_cache[i];
        // The block search asks again and again from later places in the same text: an alternative's
        // next match found before stays its next match until the search passes it, so no text is
        // searched twice for it. A search from offset 0 is of a new text (the read buffer is reused).
        if (!m_dotAll && cached.data == begin && cached.size == text.size() && cached.from < start &&
            (cached.start < 0 || cached.start >= start)) {
            s = cached.start;
            e = cached.stop;
        } else {
            const char* found = nullptr;
            const char* stop = nullptr;
            if (matchAlternative(m_alternatives[i], begin + start, end, &found, &stop)) {
                s = found - begin;
                e = stop - begin;
            }
            cached = Cached{begin, text.size(), start, s, e};
        }
        if (s >= 0 && (bestStart < 0 || s < bestStart)) {
            bestStart = s;
            bestStop = e;
        }
        // In a record any match will do.
        if (m_dotAll && bestStart >= 0)
            break;
    }
    if (bestStart < 0)
        return false;
    if (matchStart)
        *matchStart = bestStart;
    if (matchEnd)
        *matchEnd = bestStop;
    return true;
}
