#include "weblinks.h"

#include <array>

namespace {

constexpr std::array<QStringView, 5> Prefixes{u"http://", u"https://", u"ftp://", u"www.", u"mailto:"};

// A prefix counts only at the start of a word: "xwww.a" and "shttp://" are no addresses.
bool startsWord(QStringView text, qsizetype at)
{
    return at == 0 || !(text[at - 1].isLetterOrNumber() || text[at - 1] == u'.' || text[at - 1] == u'/');
}

qsizetype prefixAt(QStringView text, qsizetype at)
{
    for (QStringView prefix : Prefixes) {
        if (text.sliced(at).startsWith(prefix, Qt::CaseInsensitive))
            return prefix.size();
    }
    return 0;
}

bool isTrailingPunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' ||
           c == u']' || c == u'"' || c == u'\'';
}

} // namespace

QList<WebLinks::Span> WebLinks::find(QStringView text)
{
    QList<Span> links;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype prefix = startsWord(text, i) ? prefixAt(text, i) : 0;
        if (prefix == 0) {
            ++i;
            continue;
        }
        qsizetype end = i + prefix;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        while (end > i + prefix && isTrailingPunctuation(text[end - 1]))
            --end;
        // A bare prefix ("www." or "http://" alone) names nothing.
        if (end > i + prefix)
            links.append({i, end - i});
        // Scanning goes on one past the end of the address.
        i = end + 1;
    }
    return links;
}

QString WebLinks::target(QStringView link)
{
    if (link.startsWith(u"www.", Qt::CaseInsensitive))
        return QStringLiteral("http://") + link.toString();
    return link.toString();
}
