/*
 * Tests how the options are loaded from the settings file and how the options dialog shows,
 * applies and stores them, using a separate INI file in a temporary directory for each test
 * function. Before each test, init points Registry at a new path, installs scripted dialogs,
 * builds a keyword panel fixture and resets the static Catalog, KeywordManager and Results options
 * to known values; cleanup then checks that every scripted answer was used. The loading tests
 * write settings text, construct TFormOptions and compare the statics, so they expect construction
 * alone to read the store. The dialog tests show the form, drive its controls by object name
 * through findChild, and check what OK or Cancel applies and writes to the file.
 */
#include "catalog.h"
#include "common.h"
#include "keywordpanelfixture.h"
#include "optionsstore.h"
#include "registry.h"
#include "results.h"
#include "scripteddialogs.h"
#include "tformoptions.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The options: what is taken from the settings file at start-up, what the dialog shows, applies
// and stores.
class OptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadOptions_data();
    void loadOptions();
    void showsTheDelimiter_data();
    void showsTheDelimiter();
    void defaultsThenOk();
    void defaultsThenCancelChangesNothing();
    void otherTenIsNewLine();
    void newLineAlwaysAppliesTen();
    void clearActsAtOnce();
    void eachShowingStartsAfresh();
    void indexingOptionIsStored();
    void sampleOutput_data();
    void sampleOutput();
    void fontDialog();
    void saveErrorIsReportedOnce();

private:
    void writeSettings(const QByteArray& text);
    QByteArray settingsText() const;
    template <typename T> T* control(TFormOptions& form, const char* name);
    void click(TFormOptions& form, const char* button);

    std::unique_ptr<KeywordPanelFixture> m_panel;
    ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QFont m_designedFont;
    int m_designedHistoryMax = 0;
};

void OptionsTest::initTestCase()
{
    // Qt's test mode makes QStandardPaths use test locations, so the run leaves the user's real
    // folders alone.
    QStandardPaths::setTestModeEnabled(true);
}

void OptionsTest::init()
{
    // Replacing the unique_ptr destroys the previous QTemporaryDir, which removes its directory by
    // default, so no settings file carries over from an earlier test or data row.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("TolvaneDesk.ini"));
    Registry::setFilePath(m_path);
    m_dialogs = &ScriptedDialogs::install();
    // The fixture is built before the designed font and history limit are captured, so rows that
    // expect "as designed" values can be compared against these fields.
    m_panel = std::make_unique<KeywordPanelFixture>();
    m_designedFont = m_panel->boxes[0]->font();
    m_designedHistoryMax = m_panel->boxes[0]->maxVisibleItems();
    // The options are static and would otherwise carry over between tests; these are the same
    // values the "first run" row expects after loading an empty store.
    Catalog::setMaxLineLength(2048);
    Catalog::setRefreshRate(2000);
    Catalog::setLineDelimiter(10);
    Catalog::setIndexing(true);
    KeywordManager::setKeywordFont(m_designedFont.family(), m_designedFont.pointSize(), 0);
    Results::saveSearchInfo = Results::saveResultNumber = Results::saveFileName = true;
}

void OptionsTest::cleanup()
{
    // Fails any test that queued a scripted answer it never used; for example, fontDialog queues
    // two answers for its two clicks.
    QVERIFY(m_dialogs->allAnswersUsed());
    m_panel.reset();
    Registry::setFilePath({});
}

void OptionsTest::writeSettings(const QByteArray& text)
{
    QFile file(m_path);
    // A failing QVERIFY only returns from this helper, and the calling test then goes on with
    // whatever file exists.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray OptionsTest::settingsText() const
{
    QFile file(m_path);
    // If the file is missing or cannot be read, this returns an empty array, which callers compare
    // like any other text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename T> T* OptionsTest::control(TFormOptions& form, const char* name)
{
    T* found = form.findChild<T*>(QLatin1String(name));
    // Q_ASSERT_X is compiled out in release builds, so there a wrong name gives a null pointer
    // instead of an assertion.
    Q_ASSERT_X(found, "OptionsTest::control", name);
    return found;
}

void OptionsTest::click(TFormOptions& form, const char* button)
{
    control<QPushButton>(form, button)->click();
}

// ---- loading -----------------------------------------------------------------------------------

void OptionsTest::loadOptions_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QList<int>>("catalog"); // line length, refresh rate, delimiter
    QTest::addColumn<QString>("fontFace");   // "" : as designed
    QTest::addColumn<int>("fontSize");       // 0 : as designed
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("historyMax");      // 0 : as designed
    QTest::addColumn<QList<bool>>("results"); // info, number, file name

    // These match the values init sets, so rows that expect nothing applied can use them.
    const QList<int> defaults{2048, 2000, 10};
    const QList<bool> allTrue{true, true, true};
    QTest::newRow("first run") << QByteArray() << defaults << "" << 0 << 0 << 0 << allTrue;
    QTest::newRow("all stored")
        << QByteArray(
               "[Catalogs]\nLineMaxSize=4096\nSearchRefreshRate=3000\nLineDelimiter=59\n[Keywords]\n"
               "FontName=Serif A\nFontSize=14\nFontCharset=1\nHistoryListMax=20\n[Results]\nInfo=0\nNum=0\n"
               "File=0\n")
        << QList<int>{4096, 3000, 59} << "Serif A" << 14 << 1 << 20 << QList<bool>{false, false, false};
    // A rejected LineMaxSize of 500 also leaves the valid refresh rate and delimiter that follow
    // it unapplied, so loading stops at the first bad value in the section.
    QTest::newRow("LineMaxSize 500 stops the catalog step")
        << QByteArray("[Catalogs]\nLineMaxSize=500\nSearchRefreshRate=3000\nLineDelimiter=59\n") << defaults
        << "" << 0 << 0 << 0 << allTrue;
    // A bad refresh rate keeps the line length already read but drops the delimiter that follows
    // it.
    QTest::newRow("refresh rate out of range keeps the line length")
        << QByteArray("[Catalogs]\nLineMaxSize=4096\nSearchRefreshRate=40000\nLineDelimiter=59\n")
        << QList<int>{4096, 2000, 10} << "" << 0 << 0 << 0 << allTrue;
    // 65545 is 65536 + 9, so keeping only the low 16 bits gives 9.
    QTest::newRow("delimiter keeps its low 16 bits")
        << QByteArray("[Catalogs]\nLineMaxSize=4096\nSearchRefreshRate=3000\nLineDelimiter=65545\n")
        << QList<int>{4096, 3000, 9} << "" << 0 << 0 << 0 << allTrue;
    // The font entries apply together: without FontSize, the name and charset stay as designed as
    // well.
    QTest::newRow("FontName without FontSize")
        << QByteArray("[Keywords]\nFontName=Serif A\nFontCharset=1\nHistoryListMax=20\n") << defaults << ""
        << 0 << 0 << 0 << allTrue;
    QTest::newRow("font size not a number")
        << QByteArray("[Keywords]\nFontName=Serif A\nFontSize=big\nFontCharset=1\nHistoryListMax=20\n")
        << defaults << "" << 0 << 0 << 0 << allTrue;
    QTest::newRow("font size out of range")
        << QByteArray("[Keywords]\nFontName=Serif A\nFontSize=90000\nFontCharset=1\nHistoryListMax=20\n")
        << defaults << "" << 0 << 0 << 0 << allTrue;
    // A missing HistoryListMax still applies the font name, size and charset read before it; only
    // the history limit stays as designed.
    QTest::newRow("history limit missing keeps the font")
        << QByteArray("[Keywords]\nFontName=Serif A\nFontSize=14\nFontCharset=2\n") << defaults << "Serif A"
        << 14 << 2 << 0 << allTrue;
    // Info=0 is applied; Num=5 is rejected and stops the section, so Num and File keep their true
    // values.
    QTest::newRow("results flags stop at a bad one")
        << QByteArray("[Results]\nInfo=0\nNum=5\nFile=no\n") << defaults << "" << 0 << 0 << 0
        << QList<bool>{false, true, true};
    QTest::newRow("garbage") << QByteArray("\x01\x02[Catalogs\nLineMaxSize==\n[Results]]\nInfo") << defaults
                             << "" << 0 << 0 << 0 << allTrue;
}

void OptionsTest::loadOptions()
{
    QFETCH(QByteArray, settings);
    QFETCH(QList<int>, catalog);
    QFETCH(QString, fontFace);
    QFETCH(int, fontSize);
    QFETCH(int, charset);
    QFETCH(int, historyMax);
    QFETCH(QList<bool>, results);
    if (!settings.isEmpty())
        writeSettings(settings);

    TFormOptions form;

    // The expected values are read from the statics right after the form is constructed; the form
    // is never shown.
    QCOMPARE((QList<int>{Catalog::maxLineLength(), Catalog::refreshRate(), Catalog::lineDelimiter()}),
             catalog);
    const QFont font = m_panel->boxes[2]->font();
    QCOMPARE(font.family(), fontFace.isEmpty() ? m_designedFont.family() : fontFace);
    QCOMPARE(font.pointSize(), fontSize ? fontSize : m_designedFont.pointSize());
    QCOMPARE(KeywordManager::keywordCharset(), charset);
    QCOMPARE(m_panel->boxes[1]->maxVisibleItems(), historyMax ? historyMax : m_designedHistoryMax);
    QCOMPARE((QList<bool>{Results::saveSearchInfo, Results::saveResultNumber, Results::saveFileName}),
             results);
    // Loading never shows a message box, even for rejected or garbled entries.
    QVERIFY(m_dialogs->messages.isEmpty());
}

// ---- the dialog --------------------------------------------------------------------------------

void OptionsTest::showsTheDelimiter_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("other");
    QTest::addColumn<int>("shown");

    QTest::newRow("no Catalogs key") << QByteArray() << false << 10;
    // A stored delimiter other than 10 selects Other and enables the spin box; without the key,
    // New line is chosen, 10 is shown and the box is disabled.
    QTest::newRow("LineDelimiter 9")
        << QByteArray("[Catalogs]\nLineMaxSize=2048\nSearchRefreshRate=2000\nLineDelimiter=9\n") << true << 9;
}

void OptionsTest::showsTheDelimiter()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, other);
    QFETCH(int, shown);
    if (!settings.isEmpty())
        writeSettings(settings);

    TFormOptions form;
    form.show();

    QCOMPARE(control<QSpinBox>(form, "txtLineMaxSize")->value(), 2048);
    QCOMPARE(control<QSpinBox>(form, "txtRefreshRate")->value(), 2000);
    QCOMPARE(control<QRadioButton>(form, "rdoOther")->isChecked(), other);
    QCOMPARE(control<QRadioButton>(form, "rdoNewLine")->isChecked(), !other);
    QCOMPARE(control<QSpinBox>(form, "txtLineDelimiter")->value(), shown);
    QCOMPARE(control<QSpinBox>(form, "txtLineDelimiter")->isEnabled(), other);
}

void OptionsTest::defaultsThenOk()
{
    writeSettings(
        "[Catalogs]\nLineMaxSize=4096\nSearchRefreshRate=3000\nLineDelimiter=59\n[Keywords]\n"
        "FontName=Serif A\nFontSize=14\nFontCharset=0\nHistoryListMax=20\n[Results]\nInfo=0\nNum=0\n"
        "File=0\n");
    TFormOptions form;
    form.show();

    // The defaults differ from what init sets (font "System" at 10, charset 1, history 8), so the
    // checks below can tell applied defaults from the starting state.
    click(form, "cmdDefaults");
    click(form, "cmdOK");

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE((QList<int>{Catalog::maxLineLength(), Catalog::refreshRate(), Catalog::lineDelimiter()}),
             (QList<int>{2048, 2000, 10}));
    QCOMPARE(m_panel->boxes[0]->font().family(), QStringLiteral("System"));
    QCOMPARE(m_panel->boxes[0]->font().pointSize(), 10);
    QCOMPARE(KeywordManager::keywordCharset(), 1);
    QCOMPARE(m_panel->boxes[2]->maxVisibleItems(), 8);
    QVERIFY(Results::saveSearchInfo && Results::saveResultNumber && Results::saveFileName);

    // A new Registry reads back the file written by OK, so these checks cover what was stored and
    // not only the statics.
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Catalogs"), false));
    QCOMPARE(registry.readInteger(QStringLiteral("LineMaxSize")), 2048);
    QCOMPARE(registry.readInteger(QStringLiteral("SearchRefreshRate")), 2000);
    QCOMPARE(registry.readInteger(QStringLiteral("LineDelimiter")), 10);
    QVERIFY(registry.openKey(QStringLiteral("Keywords"), false));
    QCOMPARE(registry.readString(QStringLiteral("FontName")), QStringLiteral("System"));
    QCOMPARE(registry.readInteger(QStringLiteral("FontSize")), 10);
    QCOMPARE(registry.readInteger(QStringLiteral("FontCharset")), 1);
    QCOMPARE(registry.readInteger(QStringLiteral("HistoryListMax")), 8);
    QVERIFY(registry.openKey(QStringLiteral("Results"), false));
    for (const char* flag : {"Info", "Num", "File"})
        QCOMPARE(registry.readBool(QLatin1String(flag)), true);
}

void OptionsTest::defaultsThenCancelChangesNothing()
{
    const QByteArray stored(
        "[Catalogs]\nLineMaxSize=4096\nSearchRefreshRate=3000\nLineDelimiter=59\n[Results]\n"
        "Info=0\nNum=1\nFile=0\n");
    writeSettings(stored);
    TFormOptions form;
    form.show();

    // Defaults changes only the controls; Cancel must leave both the statics and the file exactly
    // as stored.
    click(form, "cmdDefaults");
    click(form, "cmdCancel");

    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE((QList<int>{Catalog::maxLineLength(), Catalog::refreshRate(), Catalog::lineDelimiter()}),
             (QList<int>{4096, 3000, 59}));
    QCOMPARE(m_panel->boxes[0]->font().family(), m_designedFont.family());
    QCOMPARE((QList<bool>{Results::saveSearchInfo, Results::saveResultNumber, Results::saveFileName}),
             (QList<bool>{false, true, false}));
    QCOMPARE(settingsText(), stored);
}

void OptionsTest::otherTenIsNewLine()
{
    TFormOptions form;
    form.show();
    // A delimiter of 10 chosen under Other is treated as New line: it is stored as 10, and the
    // next showing of the same form selects New line with the spin box disabled.
    control<QRadioButton>(form, "rdoOther")->click();
    control<QSpinBox>(form, "txtLineDelimiter")->setValue(10);
    click(form, "cmdOK");

    QCOMPARE(Catalog::lineDelimiter(), 10);
    QVERIFY(settingsText().contains("LineDelimiter=10\n"));
    form.show();
    QVERIFY(control<QRadioButton>(form, "rdoNewLine")->isChecked());
    QVERIFY(!control<QSpinBox>(form, "txtLineDelimiter")->isEnabled());
}

void OptionsTest::newLineAlwaysAppliesTen()
{
    // The static is set directly, not through the file, so the form shows the current value;
    // choosing New line then applies 10 regardless of the 59.
    Catalog::setLineDelimiter(59);
    TFormOptions form;
    form.show();
    QCOMPARE(control<QSpinBox>(form, "txtLineDelimiter")->value(), 59);
    control<QRadioButton>(form, "rdoNewLine")->click();
    QVERIFY(!control<QSpinBox>(form, "txtLineDelimiter")->isEnabled());
    click(form, "cmdOK");
    QCOMPARE(Catalog::lineDelimiter(), 10);
}

void OptionsTest::clearActsAtOnce()
{
    // Two items in box 0 and one in box 2 give 3, so txtItems shows the total across the boxes.
    m_panel->boxes[0]->addItems({"a", "b"});
    m_panel->boxes[2]->addItem(QStringLiteral("c"));
    TFormOptions form;
    form.show();
    QCOMPARE(control<QLineEdit>(form, "txtItems")->text(), QStringLiteral("3"));

    // Clear empties the history at once, and the Cancel that follows does not bring it back.
    click(form, "cmdClearHistoryList");
    QCOMPARE(control<QLineEdit>(form, "txtItems")->text(), QStringLiteral("0"));
    click(form, "cmdCancel");
    QCOMPARE(KeywordManager::historyTotal(), 0);
}

void OptionsTest::eachShowingStartsAfresh()
{
    TFormOptions form;
    form.show();
    // Changes made on a later tab are cancelled; the next showing returns to the first tab and
    // reloads every control from the current options.
    control<QTabWidget>(form, "pageControl")->setCurrentIndex(2);
    control<QCheckBox>(form, "chkSaveInfo")->setChecked(false);
    control<QSpinBox>(form, "txtLineMaxSize")->setValue(9000);
    click(form, "cmdCancel");

    form.show();
    QCOMPARE(control<QTabWidget>(form, "pageControl")->currentIndex(), 0);
    QVERIFY(control<QCheckBox>(form, "chkSaveInfo")->isChecked());
    QCOMPARE(control<QSpinBox>(form, "txtLineMaxSize")->value(), 2048);
}

// "Index catalogs for faster repeated searches": on by default, applied by OK and kept in the settings.
void OptionsTest::indexingOptionIsStored()
{
    TFormOptions form;
    form.show();
    QVERIFY(control<QCheckBox>(form, "chkIndexCatalogs")->isChecked());
    control<QCheckBox>(form, "chkIndexCatalogs")->setChecked(false);
    click(form, "cmdOK");
    QVERIFY(!Catalog::indexing());
    {
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("Catalogs"), false));
        QCOMPARE(registry.readBool(QStringLiteral("IndexCatalogs")), false);
    }
    // Setting the static back to true before reloading shows that the false comes from the file,
    // not from a leftover static.
    Catalog::setIndexing(true);
    ReadOptionsFromStore();
    QVERIFY(!Catalog::indexing());

    form.show();
    QVERIFY(!control<QCheckBox>(form, "chkIndexCatalogs")->isChecked());
    // Defaults ticks the box only in the dialog; after Cancel the stored false still holds.
    click(form, "cmdDefaults");
    QVERIFY(control<QCheckBox>(form, "chkIndexCatalogs")->isChecked());
    click(form, "cmdCancel");
    QVERIFY(!Catalog::indexing());
}

void OptionsTest::sampleOutput_data()
{
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("fileName");
    QTest::addColumn<QString>("sample");

    // The info line is fixed sample text. In every row it comes first and only once, and on each
    // sample line the number comes before the file name.
    const QString infoLine = QStringLiteral("{Date: 15/Apr/2002 13:04:50} {Keywords: 'test' []}\n");
    QTest::newRow("none") << false << false << false << "Sample text line\nSample text line";
    QTest::newRow("info") << true << false << false << infoLine + "Sample text line\nSample text line";
    QTest::newRow("number") << false << true << false << "1 Sample text line\n2 Sample text line";
    QTest::newRow("file") << false << false << true << "file.txt Sample text line\nfile.txt Sample text line";
    QTest::newRow("info number") << true << true << false
                                 << infoLine + "1 Sample text line\n2 Sample text line";
    QTest::newRow("info file") << true << false << true
                               << infoLine + "file.txt Sample text line\nfile.txt Sample text line";
    QTest::newRow("number file") << false << true << true
                                 << "1 file.txt Sample text line\n2 file.txt Sample text line";
    QTest::newRow("all") << true << true << true
                         << infoLine + "1 file.txt Sample text line\n2 file.txt Sample text line";
}

void OptionsTest::sampleOutput()
{
    QFETCH(bool, info);
    QFETCH(bool, number);
    QFETCH(bool, fileName);
    QFETCH(QString, sample);
    TFormOptions form;
    form.show();

    control<QCheckBox>(form, "chkSaveInfo")->setChecked(info);
    control<QCheckBox>(form, "chkSaveResultNum")->setChecked(number);
    control<QCheckBox>(form, "chkSaveFileName")->setChecked(fileName);

    auto* memo = control<QPlainTextEdit>(form, "memoSample");
    QCOMPARE(memo->toPlainText(), sample);
    // After each checkbox change, the sample is rebuilt with the cursor at the start and nothing
    // selected.
    QCOMPARE(memo->textCursor().position(), 0);
    QVERIFY(!memo->textCursor().hasSelection());
}

void OptionsTest::fontDialog()
{
    TFormOptions form;
    form.show();
    // The charset field starts at 0 because init sets the keyword charset to 0.
    QCOMPARE(control<QLineEdit>(form, "txtFontCharset")->text(), QStringLiteral("0"));

    // A null answer stands for a cancelled font dialog, so the name field keeps the designed
    // family.
    m_dialogs->answerFont(std::nullopt);
    click(form, "btnChangeFont");
    QCOMPARE(control<QLineEdit>(form, "txtFontName")->text(), m_designedFont.family());

    QFont chosen(QStringLiteral("Serif B"));
    chosen.setPointSize(15);
    m_dialogs->answerFont(chosen);
    click(form, "btnChangeFont");
    QCOMPARE(control<QLineEdit>(form, "txtFontName")->text(), QStringLiteral("Serif B"));
    QCOMPARE(control<QLineEdit>(form, "txtFontSize")->text(), QStringLiteral("15"));
    // Choosing a font leaves the charset field at 0.
    QCOMPARE(control<QLineEdit>(form, "txtFontCharset")->text(), QStringLiteral("0"));

    click(form, "cmdOK");
    QCOMPARE(m_panel->boxes[1]->font().family(), QStringLiteral("Serif B"));
    QCOMPARE(m_panel->boxes[1]->font().pointSize(), 15);
}

void OptionsTest::saveErrorIsReportedOnce()
{
    // A directory at the settings path stops the file from being written, so storing on OK fails;
    // exactly one information box naming the path is expected.
    QVERIFY(QDir().mkpath(m_path)); // a folder where the settings file goes
    TFormOptions form;
    form.show();
    click(form, "cmdDefaults");
    click(form, "cmdOK");

    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageBoxRequest& box = m_dialogs->messages.first();
    QVERIFY(box.text.contains(m_path));
    QCOMPARE(box.title, ApplicationTitle());
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    // The options still apply; only storing them failed.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // History limit 8 comes from Defaults and shows that the options were applied even though
    // saving failed.
    QCOMPARE(m_panel->boxes[0]->maxVisibleItems(), 8);
}

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
