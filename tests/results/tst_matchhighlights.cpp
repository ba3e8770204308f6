#include "highlightcolour.h"
#include "matchhighlightdelegate.h"
#include "matchhighlighter.h"
#include "recordlists.h"
#include "results.h"
#include "resultsgrid.h"
#include "resultsmodel.h"
#include "tformeditrecord.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <array>
#include <memory>

namespace {

std::shared_ptr<const MatchHighlighter> highlighterFor(const QString& keyword,
                                                       const SynonymTable& synonyms = {})
{
    KeywordSnapshot keywords;
    keywords.keywords[0] = keyword;
    return std::make_shared<const MatchHighlighter>(keywords, synonyms);
}

// How many pixels of the highlight's background one grid row shows in the Record column.
int markedPixels(const QImage& image, const QRect& cell)
{
    const QRgb mark = MatchHighlightColour().rgb();
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x)
            count += image.pixel(x, y) == mark;
    }
    return count;
}

} // namespace

// The search's matches drawn in the grid's Record column and in the record editor, and F3 /
// Shift+F3 walking the rows that hold the first keyword.
class MatchHighlightsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void nextAndPreviousMatch_data();
    void nextAndPreviousMatch();
    void walkFollowsEdits();
    void gridDrawsHighlightsInTheRecordColumn();
    void editorHighlightsAsTheUserTypes();

private:
    void fill(const QByteArrayList& records);
    QRect recordCell(int modelRow) const;

    std::unique_ptr<ResultsGrid> m_grid;
    std::array<std::unique_ptr<QAction>, 4> m_actions;
};

void MatchHighlightsTest::init()
{
    m_grid = std::make_unique<ResultsGrid>();
    for (auto& action : m_actions)
        action = std::make_unique<QAction>();
    Results::bindControls(m_grid.get(), m_actions[0].get(), m_actions[1].get(), m_actions[2].get(),
                          m_actions[3].get());
    Results::clearGrid();
    Results::setHighlighter(nullptr);
}

void MatchHighlightsTest::cleanup()
{
    Results::setHighlighter(nullptr);
    m_grid.reset();
}

void MatchHighlightsTest::fill(const QByteArrayList& records)
{
    const RecordList list = listOf(records);
    Results::fillColumn(list, 1, 0, QStringLiteral("cat.txt"));
    Results::fillColumn(list, 2, 0, QString());
    Results::renumber();
}

QRect MatchHighlightsTest::recordCell(int modelRow) const
{
    return m_grid->visualRect(Results::model()->index(modelRow, ResultsModel::RecordColumn));
}

void MatchHighlightsTest::nextAndPreviousMatch_data()
{
    QTest::addColumn<int>("start");       // the current grid row before the first key, 0: none
    QTest::addColumn<QString>("keys");    // '>' F3, '<' Shift+F3
    QTest::addColumn<QList<int>>("rows"); // the current row after each key

    // Rows 1, 3 and 5 hold "red" (row 5 in a Windows-1252 record); row 4 only in another case.
    const auto row = [](const char* name, int start, const char* keys, const QList<int>& rows) {
        QTest::newRow(name) << start << QString::fromLatin1(keys) << rows;
    };
    row("forward from none", 0, ">>>>", {1, 3, 5, 5});
    row("backward from none", 0, "<<<<", {5, 3, 1, 1});
    row("forward from a row without", 2, ">", {3});
    row("backward from a row without", 4, "<", {3});
    row("back and forth", 3, "><>", {5, 3, 5});
    row("none before the first", 1, "<", {1});
}

void MatchHighlightsTest::nextAndPreviousMatch()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, rows);

    fill({"red car", "blue car", "a red bus", "RED", "cr\xe8me red"});
    // Match case on: row 4 holds the keyword in another case only.
    KeywordSnapshot caseOn;
    caseOn.keywords[0] = QStringLiteral("red");
    caseOn.matchCase[0] = true;
    Results::setHighlighter(std::make_shared<const MatchHighlighter>(caseOn, SynonymTable{}));
    if (start > 0)
        Results::selectRow(start);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const bool forward = keys[i] == QLatin1Char('>');
        const int before = Results::currentRow();
        const bool moved = Results::selectMatchRow(forward);
        QCOMPARE(Results::currentRow(), rows[i]);
        QCOMPARE(moved, rows[i] != before || before == 0);
        // The row found is the selection, whole.
        const auto selection = Results::selection();
        QVERIFY(selection);
        QCOMPARE(selection->top, rows[i]);
        QCOMPARE(selection->bottom, rows[i]);
    }
}

void MatchHighlightsTest::walkFollowsEdits()
{
    fill({"kettle", "teapot", "toaster", "old kettle"});
    QCOMPARE(Results::findMatchRow(true), 0); // no search yet: nothing to find

    Results::setHighlighter(highlighterFor(QStringLiteral("ket*le"), {{"ket*le", "teapot"}}));
    QCOMPARE(Results::findMatchRow(true), 1);
    Results::selectRow(1);
    QCOMPARE(Results::findMatchRow(true), 2); // by the synonym
    // An edit that takes the keyword out of a row takes the row out of the walk; one that puts it
    // in adds it.
    Results::setCell(2, 2, QStringLiteral("coffee pot"));
    Results::setCell(2, 3, QStringLiteral("Kettle, stainless"));
    QCOMPARE(Results::findMatchRow(true), 3);
    Results::selectRow(4);
    QCOMPARE(Results::findMatchRow(false), 3);
}

void MatchHighlightsTest::gridDrawsHighlightsInTheRecordColumn()
{
    fill({"red car", "blue car", "see www.example.com for red ones"});
    m_grid->resize(600, 200);
    m_grid->setColumnWidth(0, 40);
    m_grid->setColumnWidth(1, 80);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));

    QImage image = m_grid->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(markedPixels(image, recordCell(row)), 0);

    Results::setHighlighter(highlighterFor(QStringLiteral("red")));
    QVERIFY(m_grid->recordDelegate()->highlighter() == Results::highlighter());
    Results::selectRow(1); // a selected row draws its highlights as any other
    image = m_grid->viewport()->grab().toImage();
    const int one = markedPixels(image, recordCell(0));
    QVERIFY(one > 0);
    QCOMPARE(markedPixels(image, recordCell(1)), 0);
    // "red" beside a link: the link is still a link, the keyword still marked.
    QVERIFY(markedPixels(image, recordCell(2)) > 0);
    // Only the Record column draws highlights.
    const QRect catalog = m_grid->visualRect(Results::model()->index(0, ResultsModel::CatalogColumn));
    QCOMPARE(markedPixels(image, catalog), 0);
}

void MatchHighlightsTest::editorHighlightsAsTheUserTypes()
{
    fill({"Red kettle, red lid"});
    Results::setHighlighter(highlighterFor(QStringLiteral("red")));
    Results::selectRow(1);
    TFormEditRecord editor;
    editor.FormShow();

    const auto marks = [&] {
        QList<HighlightSpan> found;
        const QTextBlock block = editor.txtRecord()->document()->firstBlock();
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.background().color() == MatchHighlightColour())
                found.append({range.start, range.length});
        }
        return found;
    };
    QCOMPARE(marks(), (QList<HighlightSpan>{{0, 3}, {12, 3}}));
    editor.txtRecord()->setPlainText(QStringLiteral("blue kettle, red lid"));
    QCOMPARE(marks(), (QList<HighlightSpan>{{13, 3}}));
    // A search without highlights leaves the editor's text plain.
    Results::setHighlighter(nullptr);
    editor.FormShow();
    QVERIFY(marks().isEmpty());
}

QTEST_MAIN(MatchHighlightsTest)
#include "tst_matchhighlights.moc"
