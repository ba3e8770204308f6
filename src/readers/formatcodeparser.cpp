/*
 * Reads a format code into at most four NumberFormatSection objects, one per part between
 * semicolons. splitSections cuts the code and skips over quoted text, escaped characters and
 * bracketed parts. Each part gets a parser of its own. Its section() walks the part one character
 * at a time and adds literals, placeholders and date or time fields to m_section. Flags record
 * whether the walk is past the decimal point, in an exponent or in a denominator, and they steer
 * how later placeholders, points and commas are read. After the walk, settleMinutes decides which
 * m fields are minutes, and finish lets the section sum up its tokens.
 */
#include "formatcodeparser.h"

#include <QByteArray>

namespace {

// How many spaces an underscore leaves for the character after it, as LibreOffice writes the shown
// text: its approximation of each printable ASCII character's width (space to tilde); others 2.
constexpr char BlankWidths[] =
    "11122321111211112222222222112222322222232122233323222223222111221222221221121322221212222221112";

int blankWidth(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 32)
        return 0;
    // Control characters take no width, printable ASCII looks up its width by offset from the
    // space, and any other character counts 2.
    return u <= 126 ? BlankWidths[u - 32] - '0' : 2;
}

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u'?';
}

// The sections of code, split at semicolons outside quotes, escapes and brackets.
std::vector<QStringView> splitSections(QStringView code)
{
    std::vector<QStringView> sections;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            // A bracket with no closing one runs to the end of the code.
            i = end < 0 ? code.size() : end;
        } else if (c == u';') {
            sections.push_back(code.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last semicolon always makes a section. It is empty when the code ends
    // with a semicolon, and an empty code gives one empty section.
    sections.push_back(code.mid(start));
    return sections;
}

} // namespace

std::vector<NumberFormatSection> FormatCodeParser::parse(QStringView code)
{
    std::vector<NumberFormatSection> sections;
    for (QStringView text : splitSections(code)) {
        // Parts past the fourth are not parsed.
        if (sections.size() == 4)
            break;
        sections.push_back(FormatCodeParser(text).section());
    }
    return sections;
}

NumberFormatSection FormatCodeParser::section()
{
    // The system's long date: the suites show it in their own words, for en-US this.
    if (m_code.contains(QLatin1String("[$-F800]"), Qt::CaseInsensitive))
        return FormatCodeParser(u"dddd, mmmm d, yyyy").section();
    using K = FormatToken::Kind;
    // m_i is a member so that the helpers can look ahead and advance it. Each branch leaves it on
    // the last character it used, and the loop's increment steps past that character.
    for (m_i = 0; m_i < m_code.size(); ++m_i) {
        const QChar c = m_code[m_i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype end = m_code.indexOf(u'"', m_i + 1);
            // A quote with no closing one takes the rest of the code as literal text.
            literal(m_code.mid(m_i + 1, end < 0 ? -1 : end - m_i - 1));
            m_i = end < 0 ? m_code.size() : end;
        } else if (c == u'\\') {
            literal(m_code.mid(++m_i, 1));
        } else if (c == u'_') {
            FormatToken token;
            token.kind = K::Blank;
            // The character after the underscore sets the width. At the end of the code, at()
            // gives a null QChar, which counts 0.
            token.count = quint16(blankWidth(at(++m_i)));
            m_section.addToken(token);
        } else if (c == u'*') {
            ++m_i; // a fill repeats its character to the cell's width: nothing in the text
        } else if (c == u'[') {
            const qsizetype end = m_code.indexOf(u']', m_i);
            bracket(m_code.mid(m_i + 1, end < 0 ? -1 : end - m_i - 1));
            m_i = end < 0 ? m_code.size() : end;
        } else if (c == u'@') {
            m_section.setHasText();
        } else if (isPlaceholder(c)) {
            placeholder(char(c.unicode()));
        } else if (c == u'.' && inDateTime()) {
            // Inside a date or time, a point followed by zeros is the fraction of a second, so
            // ss.00 gives two decimals. Otherwise the point is literal text.
            if (at(m_i + 1) != u'0') {
                literal(m_code.mid(m_i, 1));
                continue;
            }
            FormatToken token;
            token.kind = K::SecondFraction;
            while (at(m_i + 1) == u'0')
                ++m_i, ++token.count;
            m_section.addToken(token);
        } else if (c == u'.' && !m_afterPoint && !m_inExponent && !m_inDenominator) {
            m_afterPoint = true;
            m_section.addToken({K::Point});
        } else if (c == u',' && !inDateTime()) {
            comma();
        } else if (c == u'%') {
            literal(m_code.mid(m_i, 1));
            // The sign always shows as text, but it scales by 100 only once, however many signs
            // the code has.
            if (!m_percent)
                m_section.addShift(2);
            m_percent = true;
        } else if (lower == u'e' && (at(m_i + 1) == u'+' || at(m_i + 1) == u'-') && !inDateTime()) {
            FormatToken token;
            token.kind = K::Exponent;
            token.value = char(c.unicode());
            token.placeholder = char(at(++m_i).unicode());
            m_section.addToken(token);
            m_inExponent = true;
        } else if (c == u'/' && !inDateTime() && !m_section.tokens().empty() &&
                   m_section.tokens().back().kind == K::Digit) {
            slash();
        } else if (lower == u'g' &&
                   m_code.mid(m_i).startsWith(QLatin1String("General"), Qt::CaseInsensitive)) {
            m_section.addToken({K::General});
            // This skips the rest of the word, and the loop's increment then moves past its last
            // letter.
            m_i += 6;
        } else if (lower == u'a' && m_code.mid(m_i).startsWith(QLatin1String("AM/PM"), Qt::CaseInsensitive)) {
            // 'A' marks AM/PM and 'a' marks A/P; both are matched case-insensitively.
            m_section.addToken({K::AmPm, 'A'});
            m_i += 4;
        } else if (lower == u'a' && m_code.mid(m_i).startsWith(QLatin1String("A/P"), Qt::CaseInsensitive)) {
            m_section.addToken({K::AmPm, 'a'});
            m_i += 2;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            dateTime(lower);
        } else {
            literal(m_code.mid(m_i, 1));
        }
    }
    // Minutes can be told from months only once every field is known, so this runs after the walk
    // and before finish.
    settleMinutes();
    m_section.finish();
    return m_section;
}

void FormatCodeParser::literal(QStringView text)
{
    m_section.addLiteral(text.toUtf8());
}

void FormatCodeParser::bracket(QStringView inside)
{
    using K = FormatToken::Kind;
    // Only the text between $ and the dash is written. [$-409] writes nothing, because an empty
    // literal is dropped.
    if (inside.startsWith(u'$')) {
        // [$€-407]: a currency symbol and the locale it is written for; [$-409]: a locale alone.
        const qsizetype dash = inside.indexOf(u'-');
        literal(inside.mid(1, dash < 0 ? -1 : dash - 1));
        return;
    }
    if (inside.startsWith(u'<') || inside.startsWith(u'>') || inside.startsWith(u'=')) {
        using C = NumberFormatSection::Condition;
        C condition = C::Equal;
        qsizetype length = 1;
        // The two-character operators are tested first, so that <= is not read as <.
        if (inside.startsWith(u"<="))
            condition = C::LessOrEqual, length = 2;
        else if (inside.startsWith(u">="))
            condition = C::GreaterOrEqual, length = 2;
        else if (inside.startsWith(u"<>"))
            condition = C::NotEqual, length = 2;
        else if (inside.startsWith(u'<'))
            condition = C::Less;
        else if (inside.startsWith(u'>'))
            condition = C::Greater;
        bool ok = false;
        const double limit = inside.mid(length).trimmed().toDouble(&ok);
        // A limit that does not parse leaves the section with no condition.
        if (ok)
            m_section.setCondition(condition, limit);
        return;
    }
    // [h], [mm], [ss]: elapsed time; anything else ([Red], [Color12]) says nothing about the text.
    const QChar first = inside.isEmpty() ? QChar() : inside[0].toLower();
    if (first != u'h' && first != u'm' && first != u's')
        return;
    // Only a run of a single letter makes an elapsed field: [hh] does, [hm] does not. The run's
    // length becomes the field's minimum number of digits.
    for (QChar c : inside) {
        if (c.toLower() != first)
            return;
    }
    FormatToken token;
    token.kind = first == u'h' ? K::ElapsedHours : first == u'm' ? K::ElapsedMinutes : K::ElapsedSeconds;
    token.count = quint16(inside.size());
    m_section.addToken(token);
}

void FormatCodeParser::placeholder(char c)
{
    using K = FormatToken::Kind;
    std::vector<FormatToken>& tokens = m_section.tokens();
    if (m_inExponent) {
        // Placeholders after the E widen the nearest exponent token, which is searched for from
        // the back.
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            if (it->kind == K::Exponent) {
                ++it->count;
                break;
            }
        }
        return;
    }
    if (m_inDenominator) {
        // While m_inDenominator holds, the denominator is the last token, so each placeholder
        // after the slash widens it.
        FormatToken& denominator = tokens.back();
        ++denominator.count;
        return;
    }
    m_section.addToken({m_afterPoint ? K::Decimal : K::Digit, c});
}

void FormatCodeParser::comma()
{
    using K = FormatToken::Kind;
    const std::vector<FormatToken>& tokens = m_section.tokens();
    const bool afterDigit =
        !tokens.empty() && (tokens.back().kind == K::Digit || tokens.back().kind == K::Decimal);
    // A comma that does not follow a placeholder is literal text.
    if (!afterDigit) {
        literal(m_code.mid(m_i, 1));
        return;
    }
    // Between the whole part's placeholders: thousands separators. After the last one: each
    // divides by a thousand.
    if (!m_afterPoint && isPlaceholder(at(m_i + 1))) {
        m_section.setThousands();
        return;
    }
    m_section.addShift(-3);
    while (at(m_i + 1) == u',') {
        ++m_i;
        m_section.addShift(-3);
    }
}

void FormatCodeParser::slash()
{
    using K = FormatToken::Kind;
    // The placeholders right before the bar are the numerator's; any before those, the whole part's.
    std::vector<FormatToken>& tokens = m_section.tokens();
    FormatToken numerator;
    numerator.kind = K::Numerator;
    // The run of placeholders just before the slash is popped from the right into one numerator
    // token. The numerator therefore ends with the placeholder of the run's leftmost member.
    while (!tokens.empty() && tokens.back().kind == K::Digit) {
        numerator.placeholder = tokens.back().placeholder;
        ++numerator.count;
        tokens.pop_back();
    }
    m_section.addToken(numerator);
    m_section.addToken({K::Slash});
    FormatToken denominator;
    denominator.kind = K::Denominator;
    // Digits after the slash that do not start with 0 make a fixed denominator, so # ?/16 gets
    // value 16 and count 2. Otherwise the next character sets the placeholder, with '?' when it is
    // not one. The main loop then counts that character and any following placeholders into the
    // denominator.
    if (at(m_i + 1).isDigit() && at(m_i + 1) != u'0') {
        qsizetype end = m_i + 1;
        while (at(end).isDigit())
            ++end;
        denominator.value = m_code.mid(m_i + 1, end - m_i - 1).toInt();
        denominator.count = quint16(end - m_i - 1);
        // m_i is left on the last digit; the loop's increment steps past it.
        m_i = end - 1;
    } else {
        denominator.placeholder = isPlaceholder(at(m_i + 1)) ? char(at(m_i + 1).unicode()) : '?';
        m_inDenominator = true;
    }
    m_section.addToken(denominator);
}

qsizetype FormatCodeParser::runOf(char16_t letter) const
{
    qsizetype end = m_i;
    while (end < m_code.size() && m_code[end].toLower() == QChar(letter))
        ++end;
    return end - m_i;
}

void FormatCodeParser::dateTime(char16_t letter)
{
    using K = FormatToken::Kind;
    const qsizetype run = runOf(letter);
    FormatToken token;
    token.count = quint16(run);
    switch (letter) {
    case u'y':
        token.kind = K::Year;
        // y and yy give two digits, and any longer run gives four.
        token.count = run <= 2 ? 2 : 4;
        break;
    case u'm':
        token.kind = K::Month;
        // Runs longer than a field's longest form act as that form, so mmmmmm reads as mmmmm.
        token.count = quint16(std::min<qsizetype>(run, 5));
        break;
    case u'd':
        token.kind = K::Day;
        token.count = quint16(std::min<qsizetype>(run, 4));
        break;
    case u'h':
        token.kind = K::Hour;
        token.count = quint16(std::min<qsizetype>(run, 2));
        break;
    default:
        token.kind = K::Second;
        token.count = quint16(std::min<qsizetype>(run, 2));
        break;
    }
    m_section.addToken(token);
    // m_i is left on the run's last letter.
    m_i += run - 1;
}

bool FormatCodeParser::inDateTime() const
{
    using K = FormatToken::Kind;
    for (const FormatToken& token : m_section.tokens()) {
        // This relies on every date and time kind coming after Year in FormatToken::Kind.
        if (token.kind >= K::Year)
            return true;
    }
    return false;
}

void FormatCodeParser::settleMinutes()
{
    using K = FormatToken::Kind;
    // m and mm are minutes right after an hour or right before a second, else the month.
    std::vector<FormatToken>& tokens = m_section.tokens();
    const auto isField = [](const FormatToken& t) { return t.kind >= K::Year; };
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Runs of three letters or more are month names and always stay months.
        if (tokens[i].kind != K::Month || tokens[i].count > 2)
            continue;
        // Each side skips over literals and other tokens that are not fields to reach the nearest
        // field. In h:mm the colon is skipped, so mm follows the hour and becomes minutes. In
        // mm/dd/yyyy the neighbours are day and year, so it stays the month.
        size_t before = i;
        while (before > 0 && !isField(tokens[before - 1]))
            --before;
        size_t after = i + 1;
        while (after < tokens.size() && !isField(tokens[after]))
            ++after;
        const bool afterHour =
            before > 0 && (tokens[before - 1].kind == K::Hour || tokens[before - 1].kind == K::ElapsedHours);
        const bool beforeSecond = after < tokens.size() && (tokens[after].kind == K::Second ||
                                                            tokens[after].kind == K::ElapsedSeconds);
        if (afterHour || beforeSecond)
            tokens[i].kind = K::Minute;
    }
}
