#pragma once

#include "bytescan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

class RegularExpression;

// The candidate filter of the block search. For every alternative of one expression slot it keeps a
// run of bytes that each match of that alternative must contain, and two rare bytes of the run that
// the byte pass looks for in all alternatives at once. A place where a run is found is a candidate:
// the record around it is tested by the expression slots. When the whole alternative is plain ASCII
// text and is found in full, the record is known to match that slot without asking the expression.
class Prefilter final
{
public:
    enum class Verdict
    {
        None,
        Candidate,
        Match
    };

    Prefilter() = default;
    Prefilter(const Prefilter&) = delete;
    Prefilter& operator=(const Prefilter&) = delete;

    // Chooses the slot whose runs filter best among those that may be looked at first (the first
    // slot, or a later one when every slot before it is decided by the keyword matcher, which never
    // hits a limit);
    // false when none can be filtered this way.
    bool prepare(const std::array<RegularExpression*, 3>& exprSlots, int slotCount);
    int slot() const { return m_slot; }
    const ByteScan::CandidateFilter& filter() const { return m_filter; }
    // What the byte pass's last accepted candidate is.
    Verdict lastVerdict() const { return m_lastVerdict; }
    // What is known of the line (a whole record of plain bytes) and the filtered slot without asking
    // it. Match: some alternative matches: an ASCII text one is found in it; or the pieces of an ASCII
    // wildcard one are found in order, which "(?:.*)" matches whatever the line's text is; or those of
    // one with "." are, each "." on a byte that is one character in either reading of the line (see
    // Block). None: no alternative can match (each is a text or "(?:.*)" one and is not found, its
    // pieces not even in order; in any case only on an ASCII line, where no byte folds to another).
    // Candidate: ask the slot.
    Verdict decide(QByteArrayView line) const;

    // The runs chosen for one expression (one per alternative), empty when some alternative has no
    // run of two bytes that every match of it contains.
    static QList<QByteArray> Runs(QByteArrayView expression, bool caseless);
    // True when the ASCII byte c matches, without regard to case, nothing but itself and its other
    // case (not so for k and s: the Kelvin sign and the long s fold to them).
    static bool FoldsWithinAscii(char c);

private:
    // A stretch of an ASCII wildcard alternative between two "(?:.*)": its texts, with "." (one
    // character) between them where the keyword has "?"; in anyAt, 1 where a "." stands for an ASCII
    // byte, 2 where it may stand on any byte; anchor: its longest text, looked for first.
    struct Block
    {
        QByteArray bytes;
        QByteArray anyAt;
        QByteArray anchor;
        qsizetype anchorOffset = 0;
    };
    struct Needle
    {
        QByteArray run;
        QByteArray text; // the whole alternative when it is plain ASCII text, else empty
        QList<Block> blocks; // those of an ASCII wildcard alternative, in order, else empty
        bool oneCharacter = false; // some wildcard of the alternative is "."
        qsizetype runOffset = 0;
        bool runIsText = false; // text is the run itself
        // The run's first (up to) eight bytes as one word: a place holds them when
        // ((its word | fold) ^ head) & mask is 0.
        uint64_t head = 0;
        uint64_t fold = 0;
        uint64_t mask = 0;
        ByteScan::RarePair pair;
        int score = 0;
    };

    static bool needlesOf(QByteArrayView expression, bool caseless, QList<Needle>* needles);
    static bool bestRun(const QByteArray& segment, bool caseless, Needle* needle);
    static bool accept(const void* context, const char* at, const char* begin, const char* end);
    Verdict check(const char* at, const char* begin, const char* end) const;
    bool same(const char* at, const QByteArray& bytes) const;
    bool holdsRun(const Needle& needle, const char* at, const char* end) const;
    const char* findPiece(const char* from, const char* end, const QByteArray& piece) const;
    const char* findFolded(const char* from, const char* end, const QByteArray& piece) const;
    const char* findBlock(const char* from, const char* end, const Block& block) const;
    bool blockAt(const char* at, const Block& block) const;
    static QList<Block> blocksOf(const QList<QByteArray>& segments, const QList<bool>& single);

    QList<Needle> m_needles;
    bool m_decidable = false; // some needle has pieces or text
    bool m_caseless = false;
    bool m_foldsKelvin = false; // some piece or text holds a k
    bool m_foldsLongS = false;  // some piece or text holds an s
    int m_slot = -1;
    ByteScan::CandidateFilter m_filter;
    mutable Verdict m_lastVerdict = Verdict::None;
};
