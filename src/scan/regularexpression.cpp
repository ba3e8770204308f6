#include "regularexpression.h"

#include "expressionparts.h"
#include "keywordmatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {
// Deep enough for backtracking over a maximum-length record; small enough to fail fast.
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 4 * 1024 * 1024;
constexpr uint32_t DepthLimit = 10'000;
constexpr uint32_t HeapLimitKiB = 64 * 1024;

// The callout put before the expression: the library calls it at the start of every match attempt.
int checkProgress(pcre2_callout_block*, void* data)
{
    const auto& check = *static_cast<const std::function<bool()>*>(data);
    return !check || check() ? 0 : PCRE2_ERROR_CALLOUT;
}

// The expression behind a callout. \E ends a \Q quote the expression may leave open; the expression
// is compiled alone first, so nothing here can make an invalid one valid.
QByteArray withCallout(const QByteArray& expression)
{
    return "(?C1)(?:" + expression + "\\E)";
}
} // namespace

RegularExpression::RegularExpression()
{
    m_context = pcre2_match_context_create(nullptr);
    pcre2_set_depth_limit(m_context, DepthLimit);
    pcre2_set_heap_limit(m_context, HeapLimitKiB);
    pcre2_set_callout(m_context, checkProgress, &m_progressCheck);
    setMatchLimit(DefaultMatchLimit);
}

RegularExpression::~RegularExpression()
{
    release();
    pcre2_jit_stack_free(m_jitStack);
    pcre2_match_context_free(m_context);
}

void RegularExpression::release()
{
    pcre2_match_data_free(m_matchData);
    pcre2_code_free(m_code);
    m_matchData = nullptr;
    m_code = nullptr;
    m_jit = false;
    m_keyword.reset();
    m_linear.reset();
    m_others.reset();
}

void RegularExpression::setMatchLimit(unsigned limit)
{
    m_matchLimit = limit;
    pcre2_set_match_limit(m_context, limit);
}

void RegularExpression::SetExpression(const QByteArray& expression)
{
    release();
    m_expression = expression;
    m_error.clear();
    m_holdsSynonyms = false;
    m_pieces.clear();
}

std::unique_ptr<RegularExpression> RegularExpression::clone() const
{
    auto copy = std::make_unique<RegularExpression>();
    copy->SetExpression(m_expression);
    copy->m_caseInsensitive = m_caseInsensitive;
    copy->m_dotAll = m_dotAll;
    copy->setMatchLimit(m_matchLimit);
    copy->m_holdsSynonyms = m_holdsSynonyms;
    copy->m_pieces = m_pieces;
    if (isCompiled() && copy->ParseExpression() != 0)
        return nullptr;
    return copy;
}

int RegularExpression::ParseExpression()
{
    release();
    if (KeywordMatcher::Accepts(m_expression)) {
        auto keyword = std::make_unique<KeywordMatcher>();
        keyword->prepare(m_expression, m_caseInsensitive, m_dotAll);
        m_keyword = std::move(keyword);
        return 0;
    }
    // The expression as written must be valid: an invalid one is reported as it is.
    if (const int error = compile(m_expression))
        return error;
    // A record is tested whole (a line of a block is only ever searched for keywords): the
    // alternatives that can be decided apart are.
    if (m_dotAll && !compileAlternatives()) {
        release();
        compile(m_expression);
        m_error.clear();
    }
    return 0;
}

// Sorts the alternatives; false when they do not stand apart as they stood together (a piece
// that is no valid expression alone), or when none can be decided apart and nothing changes.
bool RegularExpression::compileAlternatives()
{
    const ExpressionParts parts = ExpressionParts::Sort(m_pieces.isEmpty() ? QList{m_expression} : m_pieces);
    if (parts.matched.isEmpty() && parts.linear.isEmpty() && m_pieces.size() < 2)
        return true; // the whole expression as compiled
    release();
    if (!parts.matched.isEmpty()) {
        m_keyword = std::make_unique<KeywordMatcher>();
        if (!m_keyword->prepare(parts.matched.join('|'), m_caseInsensitive, m_dotAll))
            return false;
    }
    if (!parts.linear.isEmpty()) {
        m_linear = std::make_unique<RegularExpression>();
        m_linear->SetExpression(ExpressionParts::LinearExpression(parts.linear));
        m_linear->setCaseInsensitive(m_caseInsensitive);
        // Linear in the record: no limit is needed to end it, and none may stop it short.
        m_linear->setMatchLimit(UINT32_MAX);
        if (m_linear->ParseExpression() != 0 || !m_linear->isCompiled())
            return false;
    }
    if (parts.free.isEmpty())
        return true;
    for (const QByteArray& piece : parts.free) {
        RegularExpression alone;
        alone.SetExpression(piece);
        if (alone.compile(piece) != 0)
            return false;
        alone.release();
    }
    // All alternatives in one expression decide a record in one pass; only where that pass hits a
    // limit are the keywords asked apart, and then the others alone.
    if (compile(ExpressionParts::FreeExpression(m_pieces.isEmpty() ? QList{m_expression} : m_pieces)) != 0)
        return false;
    if (!m_keyword && !m_linear)
        return true;
    m_others = std::make_unique<RegularExpression>();
    m_others->SetExpression(ExpressionParts::FreeExpression(parts.free));
    m_others->setCaseInsensitive(m_caseInsensitive);
    m_others->setMatchLimit(m_matchLimit);
    m_others->setProgressCheck(m_progressCheck);
    return m_others->ParseExpression() == 0;
}

void RegularExpression::setProgressCheck(std::function<bool()> check)
{
    if (m_others)
        m_others->setProgressCheck(check);
    m_progressCheck = std::move(check);
}

// Compiles expression for the library (behind the progress callout) into m_code.
int RegularExpression::compile(const QByteArray& expression)
{
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (m_dotAll)
        options |= PCRE2_DOTALL;
    if (m_caseInsensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Without dotall the expression searches LF-ended lines: "." must stop at LF and nowhere else,
    // whatever newline convention the library was built with.
    pcre2_compile_context* compileContext = nullptr;
    if (!m_dotAll) {
        compileContext = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compileContext, PCRE2_NEWLINE_LF);
    }
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.constData()), expression.size(), options,
                           &errorCode, &errorOffset, compileContext);
    if (m_code) {
        // Valid: the same expression behind the progress callout is the one matched (kept without it
        // in the odd case where it will not go behind one: a comment of extended syntax at its end).
        const QByteArray checked = withCallout(expression);
        int checkedError = 0;
        PCRE2_SIZE checkedOffset = 0;
        if (pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(checked.constData()), checked.size(),
                                             options, &checkedError, &checkedOffset, compileContext)) {
            pcre2_code_free(m_code);
            m_code = code;
        }
    }
    pcre2_compile_context_free(compileContext);
    if (!m_code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(errorCode, buffer, sizeof buffer);
        m_error = QString::fromUtf8(reinterpret_cast<const char*>(buffer)) +
                  QStringLiteral(" at offset %1").arg(errorOffset);
        return errorCode ? errorCode : -1;
    }
    // Without the JIT (not built for this CPU) the interpreter gives the same answers, slower.
    m_jit = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0;
    // The JIT's own stack is made for the first expression that runs on it: a keyword matched
    // without the library, or an empty slot, costs no mapping of its 4 MiB.
    if (m_jit && !m_jitStack) {
        m_jitStack = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
        pcre2_jit_stack_assign(m_context, nullptr, m_jitStack);
    }
    m_matchData = pcre2_match_data_create(1, nullptr);
    return 0;
}

MatchOutcome RegularExpression::match(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                                      qsizetype* matchEnd) const
{
    // Keywords alone, or every alternative in one expression: the scan asks it of every record.
    if (m_keyword && !m_linear && !m_code)
        return m_keyword->match(text, start, matchStart, matchEnd) ? MatchOutcome::Match
                                                                   : MatchOutcome::NoMatch;
    if (m_code) {
        const MatchOutcome outcome = matchLibrary(text, start, matchStart, matchEnd);
        if (outcome != MatchOutcome::LimitExceeded || (!m_keyword && !m_linear))
            return outcome;
    }
    return matchParts(text, start, matchStart, matchEnd);
}

MatchOutcome RegularExpression::matchParts(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                                           qsizetype* matchEnd) const
{
    // The keywords first: what they match is a match whatever the rest would need. Where the caller
    // wants the place, the leftmost match of any part.
    const bool wantsPlace = matchStart || matchEnd;
    qsizetype bestStart = -1;
    qsizetype bestEnd = -1;
    const auto take = [&](qsizetype s, qsizetype e) {
        if (bestStart < 0 || s < bestStart) {
            bestStart = s;
            bestEnd = e;
        }
    };
    qsizetype s = 0;
    qsizetype e = 0;
    if (m_keyword && m_keyword->match(text, start, &s, &e)) {
        take(s, e);
        if (!wantsPlace)
            return MatchOutcome::Match;
    }
    if (m_linear && m_linear->match(text, start, &s, &e) == MatchOutcome::Match) {
        take(s, e);
        if (!wantsPlace)
            return MatchOutcome::Match;
    }
    MatchOutcome outcome = MatchOutcome::NoMatch;
    if (m_others && (outcome = m_others->match(text, start, &s, &e)) == MatchOutcome::Match)
        take(s, e);
    if (bestStart < 0)
        return outcome;
    if (matchStart)
        *matchStart = bestStart;
    if (matchEnd)
        *matchEnd = bestEnd;
    return MatchOutcome::Match;
}

MatchOutcome RegularExpression::matchLibrary(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                                             qsizetype* matchEnd) const
{
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const int rc = m_jit ? pcre2_jit_match(m_code, subject, text.size(), start, 0, m_matchData, m_context)
                         : pcre2_match(m_code, subject, text.size(), start, 0, m_matchData, m_context);
    if (rc >= 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matchData);
        if (matchStart)
            *matchStart = qsizetype(ovector[0]);
        if (matchEnd)
            *matchEnd = qsizetype(ovector[1]);
        return MatchOutcome::Match;
    }
    if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
        return MatchOutcome::NoMatch;
    if (rc == PCRE2_ERROR_CALLOUT)
        return MatchOutcome::Abandoned;
    // Match, depth or heap limit, JIT stack exhausted: the engine could not decide.
    return MatchOutcome::LimitExceeded;
}

bool RegularExpression::Search()
{
    m_lastOutcome = match(m_subject);
    return m_lastOutcome == MatchOutcome::Match;
}
