#include "resultsfind.h"

#include "dialogservice.h"
#include "recordlist.h"
#include "results.h"

#include <QTableView>

#include <vector>

namespace {
constexpr int RecordColumn = 2;
const QString NotFoundTitle = QStringLiteral("Text not found");
} // namespace

void ResultsFind::findNext(const FindRequest& request)
{
    // The search begins below the row the user is on.
    int start = selectionTop() + 1;
    if (request.button != FindRequest::Button::FindNext)
        return;
    // The second pass starts at row 1, so the question comes once at most.
    while (!findFrom(request.findText, start, request.matchCase)) {
        if (!askResumeFromStart(start >= 3))
            return;
        start = 1;
    }
}

bool ResultsFind::findFrom(const QString& text, int start, bool matchCase)
{
    const QString needle = matchCase ? text : lowerCased(text);
    const int rows = Results::rowCount();
    for (int row = std::max(start, 1); row < rows; ++row) {
        if (!contains(Results::cell(RecordColumn, row), needle, matchCase))
            continue;
        Results::selectRow(row);
        if (QTableView* grid = Results::grid())
            grid->scrollTo(grid->currentIndex());
        return true;
    }
    return false;
}

bool ResultsFind::askResumeFromStart(bool fromMiddle)
{
    QString text = QStringLiteral("Tolvane has finished searching the results grid");
    if (!fromMiddle) {
        ShowMessage(text, NotFoundTitle, MessageIcon::Information);
        return false;
    }
    text += QStringLiteral(" (beginning at the row selected). \nResume search from start of grid?");
    return AskYesNo(text, NotFoundTitle);
}

void ResultsFind::replace(const FindRequest& request)
{
    const bool single = request.button == FindRequest::Button::Replace;
    const bool all = request.button == FindRequest::Button::ReplaceAll;
    bool anyFound = false;
    // The changed records are gathered and go into the grid as one step the user can undo.
    std::vector<int> changedRows;
    RecordList changed;
    const int rows = Results::rowCount();
    for (int row = single ? std::max(selectionTop(), 1) : 1; row < rows; ++row) {
        QString cell = Results::cell(RecordColumn, row);
        if (!replaceIn(cell, request.findText, request.replaceText, request.matchCase))
            continue;
        anyFound = true;
        if (all || single) {
            changedRows.push_back(row);
            changed.add(cell.toUtf8());
        }
        // Replace writes its first record only; the rows below could change nothing more.
        if (!all)
            break;
    }
    if (!changedRows.empty()) {
        const int lastChanged = changedRows.back();
        Results::changeRecords(all ? QStringLiteral("Replace All") : QStringLiteral("Replace"), changedRows,
                               std::move(changed));
        // Each changed row is selected in turn; nothing is drawn in between, so the last one is
        // what the user sees selected.
        Results::selectRow(lastChanged);
    }
    if (!anyFound)
        ShowMessage(QStringLiteral("The text specified was not found"), NotFoundTitle, MessageIcon::NoIcon);
}

QString ResultsFind::lowerCased(QStringView text)
{
    QString lower(text.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t lowered = QChar::toLower(QChar::surrogateToUcs4(ch, text[i + 1]));
            const bool fits = QChar::requiresSurrogates(lowered);
            out[i] = fits ? QChar(QChar::highSurrogate(lowered)) : ch;
            out[i + 1] = fits ? QChar(QChar::lowSurrogate(lowered)) : text[i + 1];
            ++i;
        } else if (ch.unicode() < 0x80) {
            // Most records are ASCII: no table look-up for them.
            const char16_t c = ch.unicode();
            out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else {
            out[i] = ch.toLower();
        }
    }
    return lower;
}

bool ResultsFind::contains(QStringView record, QStringView text, bool matchCase)
{
    if (text.isEmpty())
        return false;
    if (matchCase)
        return record.contains(text);
    return lowerCased(record).contains(text);
}

bool ResultsFind::replaceIn(QString& cell, QStringView needle, QStringView replacement, bool matchCase)
{
    if (needle.isEmpty())
        return false;
    // Positions come from the lower-cased probe and are applied to the record as it is, so the
    // rest of the record keeps its case.
    const QString lowerNeedle = matchCase ? QString() : lowerCased(needle);
    const QStringView wanted = matchCase ? needle : QStringView(lowerNeedle);
    QString probe = matchCase ? QString() : lowerCased(cell);
    const QString& searched = matchCase ? cell : probe;
    qsizetype at = searched.indexOf(wanted);
    if (at < 0)
        return false;
    QString changed;
    qsizetype done = 0;
    while (at >= 0) {
        changed.append(QStringView(cell).sliced(done, at - done));
        changed.append(replacement);
        done = at + wanted.size();
        at = searched.indexOf(wanted, done);
    }
    changed.append(QStringView(cell).sliced(done));
    cell = changed;
    return true;
}

int ResultsFind::selectionTop()
{
    const std::optional<Results::Selection> selected = Results::selection();
    return selected ? selected->top : 0;
}
