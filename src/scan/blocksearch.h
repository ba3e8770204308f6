#pragma once

#include "regularexpression.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// Finds, in a run of whole LF-ended lines, the next place where the first expression slot may match,
// so the scan only has to look at the records around those places. Usable only when a match of that
// expression can never span a line feed; every place found is verified on the record itself.
class BlockSearch final
{
public:
    enum class Found { Hit, None, LimitExceeded };

    BlockSearch() = default;
    BlockSearch(const BlockSearch&) = delete;
    BlockSearch& operator=(const BlockSearch&) = delete;

    // True when every alternative of the expression is built only of plain bytes (not CR or LF),
    // backslash-escaped punctuation of the keyword set, "." and "(?:.*)": then, with "." kept from
    // crossing a line feed, a match inside one line is exactly what a record test would find.
    static bool IsLineBounded(QByteArrayView expression);
    // The bytes the expression stands for when it is one alternative of plain and escaped bytes only;
    // empty otherwise.
    static QByteArray PlainLiteral(QByteArrayView expression);

    // Prepares the search for the slot's expression and case; false when the block search cannot be
    // used for it (then the scan reads record by record).
    bool prepare(const RegularExpression& slot);

    // Searches text from offset `from`; on a Hit, *position is where a match begins.
    Found find(QByteArrayView text, qsizetype from, qsizetype* position) const;

private:
    void chooseRareBytes();

    std::unique_ptr<RegularExpression> m_lineExpression;
    QByteArray m_literal;
    qsizetype m_rare1 = 0;
    qsizetype m_rare2 = 0;
};
