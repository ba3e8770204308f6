/*
 * Exercises TFormSynonymList, a tool window that lists the synonyms of a TKeyword box. Each test
 * gets a fresh shown main window holding two boxes, fills a box with setBox, calls showFor, then
 * checks the form's caption, list items, visibility or position. The checks rely on showFor
 * reusing one form: the caption becomes "<text> - Synonyms", the items come from splitting the
 * synonyms at each bar, and the form is centred only when first shown.
 */
#include "tformsynonymlist.h"
#include "tkeyword.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>

namespace {

// Gathers the text of every row in row order, so a whole list is compared in one QCOMPARE; an
// empty list gives an empty QStringList.
QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class SynonymListTest : public QObject
{
    Q_OBJECT

private:
    // Parent of both keyword boxes, so deleting it in cleanup deletes them too.
    QWidget* m_mainWindow = nullptr;
    TKeyword* m_box1 = nullptr;
    TKeyword* m_box2 = nullptr;

    // Puts a box in the state showFor reads: the edit text is the caption stem and synonyms is the
    // bar-separated string that fills the list.
    void setBox(TKeyword* box, const QString& text, const QString& synonyms)
    {
        box->setEditText(text);
        box->synonyms = synonyms;
    }

private Q_SLOTS:
    // Runs before each test, so every test starts with new boxes and a shown 620 by 533 main
    // window at 100,100, which the centring test measures against.
    void init()
    {
        m_mainWindow = new QWidget;
        m_mainWindow->setGeometry(100, 100, 620, 533);
        m_box1 = new TKeyword(m_mainWindow);
        m_box2 = new TKeyword(m_mainWindow);
        m_mainWindow->show();
    }

    // Forms made on the stack with this window as parent are destroyed at the end of each test and
    // leave its children then, so this delete does not reach them twice.
    void cleanup()
    {
        delete m_mainWindow;
        m_mainWindow = nullptr;
    }

    void startsAsHiddenToolWindowThatStaysOnTop()
    {
        TFormSynonymList form(m_mainWindow);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Synonyms"));
        // The mask keeps only the window type bits, so the type is compared as Tool whatever hint
        // flags, such as stay-on-top, are also set.
        QCOMPARE(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.lstSynonyms()->font().bold());
        QVERIFY(form.minimumWidth() > 0 && form.minimumHeight() > 0);
    }

    void fillsCaptionAndItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("synonyms");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two synonyms") << "car"
                                      << "auto|motor car"
                                      << "car - Synonyms" << QStringList{"auto", "motor car"};
        // Splitting happens at every bar, even inside brackets, and a dot is kept as typed:
        // "spigot (brass|chrome)" gives "spigot (brass" and "chrome)".
        QTest::newRow("split at every bar, brackets or not")
            << "tap"
            << "fauc.t|spigot (brass|chrome)"
            << "tap - Synonyms" << QStringList{"fauc.t", "spigot (brass", "chrome)"};
        // An empty synonyms string gives no item at all, not one empty item, while the caption is
        // still set.
        QTest::newRow("no synonyms") << "kettle"
                                     << ""
                                     << "kettle - Synonyms" << QStringList{};
    }

    void fillsCaptionAndItems()
    {
        QFETCH(QString, text);
        QFETCH(QString, synonyms);
        QFETCH(QString, caption);
        QFETCH(QStringList, expected);

        TFormSynonymList form(m_mainWindow);
        setBox(m_box1, text, synonyms);
        form.showFor(m_box1);

        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(items(form.lstSynonyms()), expected);
    }

    void secondBoxReplacesFirstInTheSameWindow()
    {
        TFormSynonymList form(m_mainWindow);
        setBox(m_box1, "car", "auto|motor car");
        setBox(m_box2, "lamp", "light");

        form.showFor(m_box1);
        form.showFor(m_box2);

        QCOMPARE(form.windowTitle(), QStringLiteral("lamp - Synonyms"));
        QCOMPARE(items(form.lstSynonyms()), QStringList{"light"});
        // Counting the forms parented to the main window shows the second showFor reused the form
        // rather than making another.
        const auto forms = m_mainWindow->findChildren<TFormSynonymList*>();
        QCOMPARE(forms.size(), 1);
    }

    void closingHidesAndNextClickShowsAgain()
    {
        TFormSynonymList form(m_mainWindow);
        setBox(m_box1, "car", "auto");
        form.showFor(m_box1);
        // close only hides the form, so its list keeps the old items until the next showFor fills
        // it again.
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(items(form.lstSynonyms()), QStringList{"auto"}); // kept while hidden

        setBox(m_box1, "car", "auto|van");
        form.showFor(m_box1);
        QVERIFY(form.isVisible());
        QCOMPARE(items(form.lstSynonyms()), (QStringList{"auto", "van"}));
    }

    void centredOnMainWindowOnlyWhenFirstShown()
    {
        TFormSynonymList form(m_mainWindow);
        setBox(m_box1, "car", "auto");
        form.showFor(m_box1);
        // At most 2 pixels of Manhattan distance between the frame centres is allowed, to absorb
        // rounding when odd sizes are halved.
        const QPoint offset = form.frameGeometry().center() - m_mainWindow->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));

        // Where the user put it is where it comes back.
        const QPoint moved = form.pos() + QPoint(40, 30);
        // Moved by the user and hidden, the form must not be centred again by the next showFor.
        form.move(moved);
        form.hide();
        form.showFor(m_box1);
        QCOMPARE(form.pos(), moved);
    }

    void longSynonymCanBeScrolledTo()
    {
        TFormSynonymList form(m_mainWindow);
        const QString wide = QStringLiteral("stainless steel whistling kettle with folding handle");
        setBox(m_box1, "kettle", "pot|" + wide);
        form.showFor(m_box1);
        // Waiting for exposure gives the viewport and scroll bar real sizes before they are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QListWidget* list = form.lstSynonyms();
        // Precondition: the long synonym is wider than the viewport, else there would be nothing
        // to scroll to.
        QVERIFY(list->viewport()->width() < list->fontMetrics().horizontalAdvance(wide));
        // Polled, as the scroll range is set by a deferred layout and not at once.
        QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);

        // Scrolled to the end, the last character of the synonym lies inside the viewport.
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
        // Item 1 is the long synonym, as "pot" comes first; its left edge plus its text width must
        // end within the viewport, with 10 pixels allowed for margins.
        const QRect itemRect = list->visualItemRect(list->item(1));
        QVERIFY(list->fontMetrics().horizontalAdvance(wide) + itemRect.left() <=
                list->viewport()->width() + 10);
    }
};

QTEST_MAIN(SynonymListTest)
#include "tst_synonymlist.moc"
