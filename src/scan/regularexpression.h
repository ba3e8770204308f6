#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class KeywordMatcher;

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

// What one test of a text against a compiled expression gave. LimitExceeded means the engine gave
// up (match or JIT stack limit) before it could tell: the caller counts the text as not matching and
// reports it, so a pathological expression can never hang a scan.
// Abandoned: the progress check asked to stop the test (see setProgressCheck); nothing is known.
enum class MatchOutcome { NoMatch, Match, LimitExceeded, Abandoned };

// One expression slot: a PCRE2 expression (UTF-8, JIT compiled) with the calls the keyword and
// scan code use. The expression syntax is Perl's; texts may hold any bytes, invalid UTF-8 included.
// An expression written wholly in the keyword syntax (text, "." and "(?:.*)" alternatives, as the
// keyword translation writes them) is decided by a KeywordMatcher instead: the same answers, in time
// linear in the text, never LimitExceeded. So are the keyword alternatives of an expression that
// holds others too (see setAlternatives and ExpressionParts).
class RegularExpression final
{
public:
    // Upper bound on the engine's work for one match attempt; far above what any sane keyword needs,
    // and low enough that one attempt ends within some tens of milliseconds (see setProgressCheck).
    static constexpr unsigned DefaultMatchLimit = 250'000;

    RegularExpression();
    ~RegularExpression();
    RegularExpression(const RegularExpression&) = delete;
    RegularExpression& operator=(const RegularExpression&) = delete;

    // Stores the expression; it is compiled by the next ParseExpression with the options in force then.
    void SetExpression(const QByteArray& expression);
    const QByteArray& GetExpression() const { return m_expression; }

    void setCaseInsensitive(bool on) { m_caseInsensitive = on; }
    bool caseInsensitive() const { return m_caseInsensitive; }
    // "." matches every character, line feeds included (on by default: a record is one text
    // whatever its delimiter). Off for searching a whole block of LF-ended lines at once.
    void setDotMatchesAll(bool on) { m_dotAll = on; }
    void setMatchLimit(unsigned limit);
    // Called at the start of every match attempt of an expression the library decides (at most a
    // match limit's work apart), so that a scan can repaint its window and take an Abort however long
    // one record's test takes. Returning false abandons the test: MatchOutcome::Abandoned. An empty
    // check (the default) is never called.
    void setProgressCheck(std::function<bool()> check);

    // The same expression with the same options, compiled anew when this one is: a scan on another
    // thread needs match data of its own. Null when the copy does not compile.
    std::unique_ptr<RegularExpression> clone() const;

    // Compiles the stored expression. Returns 0 on success, non-zero when it is invalid (see
    // errorText()). Never throws. The compiled form is kept until the next SetExpression.
    int ParseExpression();
    bool isCompiled() const { return m_code != nullptr || m_keyword != nullptr || m_linear != nullptr; }
    // Every alternative is a keyword, decided whatever the text: it can never hit a limit.
    bool isKeywordMatched() const { return isCompiled() && m_code == nullptr; }

    // Which pieces of the expression are its alternatives side by side, as the keyword panel joined
    // them (each keyword as translated, each keyword's synonyms); set after SetExpression. Each is
    // then decided on its own: a keyword (backslash escapes included) always, whatever its synonyms
    // need, and each synonym's groups numbered as if it stood alone. Without pieces the expression is
    // split only where it is keyword syntax throughout.
    void setAlternatives(const QList<QByteArray>& pieces) { m_pieces = pieces; }

    // Synonyms (free expressions) are part of the expression: a limit hit may be theirs.
    void setHoldsSynonyms(bool on) { m_holdsSynonyms = on; }
    bool holdsSynonyms() const { return m_holdsSynonyms; }
    QString errorText() const { return m_error; }

    // The text to test; not copied: it must stay alive until the Search calls on it are done.
    void SetStringToMatch(QByteArrayView text) { m_subject = text; }
    // True when the expression matches anywhere in the text given to SetStringToMatch. A test
    // that hit a limit gives false; lastOutcome() tells the two apart.
    bool Search();
    MatchOutcome lastOutcome() const { return m_lastOutcome; }

    // One test of text from offset start; on a match, matchStart/matchEnd get the matched range.
    MatchOutcome match(QByteArrayView text, qsizetype start = 0, qsizetype* matchStart = nullptr,
                       qsizetype* matchEnd = nullptr) const;

private:
    void release();
    int compile(const QByteArray& expression);
    bool compileAlternatives();
    MatchOutcome matchParts(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                            qsizetype* matchEnd) const;
    MatchOutcome matchLibrary(QByteArrayView text, qsizetype start, qsizetype* matchStart,
                              qsizetype* matchEnd) const;

    QByteArray m_expression;
    QString m_error;
    bool m_caseInsensitive = false;
    bool m_dotAll = true;
    bool m_jit = false;
    bool m_holdsSynonyms = false;
    unsigned m_matchLimit = DefaultMatchLimit;
    QByteArrayView m_subject;
    MatchOutcome m_lastOutcome = MatchOutcome::NoMatch;
    pcre2_real_code_8* m_code = nullptr;
    pcre2_real_match_data_8* m_matchData = nullptr;
    pcre2_real_match_context_8* m_context = nullptr;
    pcre2_real_jit_stack_8* m_jitStack = nullptr;
    QList<QByteArray> m_pieces;
    std::unique_ptr<KeywordMatcher> m_keyword;
    std::unique_ptr<RegularExpression> m_linear; // keywords with escapes of the library's own
    // The alternatives that are no keywords, alone: asked when all of them together hit a limit.
    std::unique_ptr<RegularExpression> m_others;
    std::function<bool()> m_progressCheck;
};
