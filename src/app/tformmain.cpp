#include "tformmain.h"

#include "catalog.h"
#include "cataloglistwidget.h"
#include "catalogmanager.h"
#include "catalogpanel.h"
#include "common.h"
#include "dialogservice.h"
#include "gridcommands.h"
#include "help.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "programicon.h"
#include "replacedialog.h"
#include "results.h"
#include "resultsfind.h"
#include "resultsgrid.h"
#include "resultsprinting.h"
#include "searchpanel.h"
#include "settingsstore.h"
#include "tformabout.h"
#include "tformchangeprices.h"
#include "tformoptions.h"
#include "tformsynonymeditor.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"
#include "tolvaneexception.h"
#include "widgetcommon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ProgramIcon());
    setMinimumSize(400, 300);
    createControls();
    // The designed size, or wider where the platform's fonts need it: wide enough for the groups
    // and a vertical scroll bar beside them, which a grid dragged taller brings.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(std::max(620, contentMinimumWidth() + 4 + scrollBar), 533);
    createMenus();
    bindCollaborators();
    createUndoCommands();
    initMainWindowState();
}

TFormMain::~TFormMain()
{
    keepChosenGridHeight();
    SaveSettings(settingsTargets());
    CatalogManager::destroyInstance();
}

void TFormMain::createControls()
{
    grdResults = new ResultsGrid;
    grdResults->setObjectName(QStringLiteral("grdResults"));
    frameCatalogs = new CatalogPanel;
    lstCatalogs = frameCatalogs->lstCatalogs;
    frameKeywords = new KeywordPanel;
    frameSearch = new SearchPanel;
    // The designed width, or wider where the platform's fonts need it for the counts.
    frameSearch->setFixedWidth(std::max(121, frameSearch->sizeHint().width() + 16));

    auto* lower = m_lower = new QWidget;
    auto* groups = new QHBoxLayout(lower);
    groups->setContentsMargins(2, 0, 2, 2);
    groups->addWidget(frameCatalogs);
    groups->addWidget(frameKeywords, 1);
    groups->addWidget(frameSearch);

    Splitter = new QSplitter(Qt::Vertical);
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(8);
    Splitter->addWidget(grdResults);
    Splitter->addWidget(lower);
    // Until the window is first shown the groups below take up what the window's size leaves, so
    // the grid gets the very height asked for (designed or remembered); after that a taller window
    // is more rows of results (growGridWithWindow).
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    lower->setMinimumHeight(SplitterMinimum);
    grdResults->setMinimumHeight(gridMinimumHeight());
    Splitter->setSizes({DesignedGridHeight, 300});
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { updateScrollRange(); });

    // A window made smaller than its content scrolls instead of squeezing the groups.
    m_content = new QWidget;
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(Splitter);
    m_scroll = new QScrollArea;
    // A frame around the window's content, not a control: Tab passes it by.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_content);
    setCentralWidget(m_scroll);

    statusBar = QMainWindow::statusBar();
    statusBar->setMinimumHeight(15);

    connect(frameSearch->cmdSearch, &QPushButton::clicked, this, &TFormMain::cmdSearchClick);
    connect(frameSearch->cmdAbortSearch, &QPushButton::clicked, this, &TFormMain::cmdAbortSearchClick);
    connect(frameSearch->cmdClear, &QPushButton::clicked, this, &TFormMain::cmdClearClick);
    connect(frameKeywords, &KeywordPanel::synonymsRequested, this, [this](TKeyword* box) {
        if (m_synonymList)
            m_synonymList->showFor(box);
    });
}

void TFormMain::createMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuAddCatalog = mnuFile->addAction(QStringLiteral("&Add Catalog..."));
    mnuFile->addSeparator();
    mnuSaveResults = mnuFile->addAction(QStringLiteral("&Save Results..."));
    mnuSaveResults->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuAppendResults = mnuFile->addAction(QStringLiteral("&Append Results..."));
    connect(mnuSaveResults, &QAction::triggered, this, [] { CatalogManager::instance().saveResults(); });
    connect(mnuAppendResults, &QAction::triggered, this, [] { CatalogManager::instance().appendResults(); });
    mnuFile->addSeparator();
    mnuPrintSettings = mnuFile->addAction(QStringLiteral("Print &Settings..."));
    mnuPrint = mnuFile->addAction(QStringLiteral("&Print"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_gridCommands = new GridCommands(grdResults, mnuEdit, this);
    m_gridCommands->setFontApply([this](const QFont& font) { FontDialogApply(font); });
    connect(m_gridCommands->popGrid, &QMenu::aboutToShow, this, [this] { fontTarget = 0; });
    connect(frameCatalogs->popCatalog, &QMenu::aboutToShow, this, [this] { fontTarget = 1; });
    mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuOptions = mnuTools->addAction(QStringLiteral("&Options..."));
    mnuSynonymEditor = mnuTools->addAction(QStringLiteral("Synonym Editor..."));
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpContents = mnuHelp->addAction(QStringLiteral("Tolvane &Help"));
    mnuHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelp->addSeparator()->setEnabled(false);
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About Tolvane"));
    connect(mnuAddCatalog, &QAction::triggered, this, [] { CatalogManager::instance().addFromDialog(); });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    m_printing = new ResultsPrinting(this);
    connect(mnuPrintSettings, &QAction::triggered, m_printing, &ResultsPrinting::showSettings);
    connect(mnuPrint, &QAction::triggered, m_printing, &ResultsPrinting::print);
    connect(mnuOptions, &QAction::triggered, this, [this] {
        if (m_options)
            m_options->exec();
    });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { CallHtmlHelp(this, DisplayContents); });
    connect(mnuSynonymEditor, &QAction::triggered, this, &TFormMain::mnuSynonymEditorClick);
    connect(mnuAbout, &QAction::triggered, this, &TFormMain::mnuAboutClick);
    createResultsCommands();
}

void TFormMain::mnuSynonymEditorClick()
{
    TFormSynonymEditor editor(this);
    editor.exec();
}

void TFormMain::mnuAboutClick()
{
    TFormAbout about(this);
    about.exec();
}

void TFormMain::createResultsCommands()
{
    mnuEdit->addSeparator();
    mnuEditReplace = mnuEdit->addAction(QStringLiteral("&Replace..."));
    mnuEditReplace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuChangePrices = mnuTools->addAction(QStringLiteral("Change &Prices..."));

    replaceDialog = new ReplaceDialog(this);
    connect(replaceDialog, &ReplaceDialog::findRequested, this, &ResultsFind::findNext);
    connect(replaceDialog, &ReplaceDialog::replaceRequested, this, &ResultsFind::replace);
    connect(mnuEditReplace, &QAction::triggered, this, [this] {
        // The shortcut reaches the item even while its menu is disabled.
        if (!mnuEdit->menuAction()->isEnabled())
            return;
        replaceDialog->show();
        replaceDialog->raise();
        replaceDialog->activateWindow();
    });
    connect(mnuChangePrices, &QAction::triggered, this, [this] {
        if (m_changePrices)
            m_changePrices->exec();
    });
}

void TFormMain::createUndoCommands()
{
    // The actions name the step they undo or redo ("Undo Change Prices") and are enabled only
    // while there is one.
    QUndoStack* steps = Results::undoStack();
    mnuEditUndo = steps->createUndoAction(this, QStringLiteral("&Undo"));
    mnuEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo = steps->createRedoAction(this, QStringLiteral("&Redo"));
    mnuEditRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    QList<QAction*> rowCommands;
    for (QAction* action : mnuEdit->actions()) {
        if (!action->isSeparator())
            rowCommands << action;
    }
    QAction* first = mnuEdit->actions().value(0);
    mnuEdit->insertActions(first, {mnuEditUndo, mnuEditRedo});
    mnuEdit->insertSeparator(first);
    Results::setRowCommands(rowCommands);
}

void TFormMain::bindCollaborators()
{
    KeywordPanel* k = frameKeywords;
    KeywordControls keywords;
    keywords.keywordBoxes = k->keywordBoxes();
    keywords.expressionSlots = {&expressionSlots[0], &expressionSlots[1], &expressionSlots[2]};
    keywords.matchCaseBoxes = {k->chkMatchCase1, k->chkMatchCase2, k->chkMatchCase3};
    keywords.orButtons = {k->rdoOR1, k->rdoOR2};
    keywords.andButtons = {k->rdoAND1, k->rdoAND2};
    keywords.synonymsButtons = {k->cmdSynonyms1, k->cmdSynonyms2, k->cmdSynonyms3};
    keywords.priceBoxes = k->priceBoxes();
    KeywordManager::bindControls(keywords);
    KeywordManager::loadSynonyms();

    Results::bindControls(grdResults, mnuEdit->menuAction(), mnuSaveResults, mnuAppendResults,
                          mnuChangePrices);
    m_gridCommands->watchGrid();
    grdResults->setColumnWidth(0, 56);
    grdResults->setColumnWidth(1, 140);

    CatalogControls catalogs;
    catalogs.progressBar = k->prgbarSearching;
    catalogs.catalogList = lstCatalogs;
    catalogs.matchesCount = frameSearch->lblMatchesCount;
    catalogs.searchedCount = frameSearch->lblSearchedCount;
    catalogs.searchTimeCount = frameSearch->lblSearchTimeCount;
    catalogs.statusBar = statusBar;
    catalogs.sortAction = frameCatalogs->popCatalogSort;
    catalogs.extensionsAction = frameCatalogs->popCatalogFileExtensions;
    CatalogManager::createInstance(catalogs);
    CatalogManager::instance().setRunEnded([this] { searchEnded(); });
    SetStatusBar(statusBar);
    setAcceptDrops(true);
    LoadSettings(settingsTargets());
}

SettingsTargets TFormMain::settingsTargets() const
{
    return {const_cast<TFormMain*>(this), Splitter, grdResults, lstCatalogs};
}

void TFormMain::initMainWindowState()
{
    frameSearch->cmdAbortSearch->setEnabled(false);
    Results::clearGrid();
    frameKeywords->prgbarSearching->hide();
    frameCatalogs->updateCommands();
    if (!frameKeywords->rdoAND1->isChecked() && !frameKeywords->rdoOR1->isChecked()) {
        KeywordManager::setJoin(0, true);
        KeywordManager::setJoin(1, true);
    }
    for (QLabel* count :
         {frameSearch->lblMatchesCount, frameSearch->lblSearchedCount, frameSearch->lblSearchTimeCount})
        count->setText(QStringLiteral("0"));
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    frameKeywords->comboKeyword1->setFocus();
    frameKeywords->layoutControls();
    growGridWithWindow();
    updateScrollRange();
    setMinimumSize(smallestUsableSize());
}

int TFormMain::updateScrollRange()
{
    const int range = grdResults->geometry().top() + chosenGridHeight() + Splitter->handleWidth() +
                      SplitterMinimum + statusBar->height();
    m_content->setMinimumSize(contentMinimumWidth(), range);
    return range;
}

int TFormMain::lowerMinimumHeight() const
{
    return std::max(SplitterMinimum, m_lower->minimumSizeHint().height());
}

int TFormMain::contentMinimumWidth() const
{
    // Never narrower than the groups below the grid need, so nothing of them is cut off.
    return std::max(600, m_lower->minimumSizeHint().width());
}

int TFormMain::gridMinimumHeight() const
{
    // The caption row and two result rows.
    return grdResults->horizontalHeader()->sizeHint().height() + 2 * grdResults->rowHeightForFont() +
           2 * grdResults->frameWidth();
}

QSize TFormMain::smallestUsableSize() const
{
    // Wide enough for the groups with the content's vertical scroll bar beside them, so no width
    // the window allows scrolls them sideways or cuts off the grid's own scroll bar; tall enough for
    // the menu, a few rows, the groups and the status bar.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = contentMinimumWidth() + scrollBar;
    const int height = menuBar()->sizeHint().height() + gridMinimumHeight() + Splitter->handleWidth() +
                       lowerMinimumHeight() + statusBar->sizeHint().height();
    return {std::max(400, width), std::max(300, height)};
}

int TFormMain::maximisedExtraHeight() const
{
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || !normalGeometry().isValid())
        return 0;
    return std::max(0, height() - normalGeometry().height());
}

int TFormMain::chosenGridHeight() const
{
    // The height a maximised window adds comes and goes with the window; the rest is the user's.
    return Splitter->sizes().constFirst() - maximisedExtraHeight();
}

void TFormMain::growGridWithWindow()
{
    // The groups below have taken up the difference so far: the grid has the height asked for.
    const int asked = Splitter->sizes().constFirst();
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    // The groups below take what the window at its normal size leaves the grid; a maximised window
    // gives the grid its extra height on top.
    const int total = Splitter->height() - Splitter->handleWidth();
    // A grid remembered taller than this window allows gives up height, so the groups below stay
    // in sight, with room for the scroll range's share of the status bar.
    const int lower =
        std::max(lowerMinimumHeight() + statusBar->height(), total - maximisedExtraHeight() - asked);
    Splitter->setSizes({std::max(0, total - lower), lower});
}

void TFormMain::keepChosenGridHeight()
{
    // The height stored is the one chosen, so a window closed maximised does not come back, made
    // smaller, with a grid too tall for it.
    QList<int> sizes = Splitter->sizes();
    const int extra = maximisedExtraHeight();
    if (sizes.size() == 2 && extra > 0) {
        sizes[0] -= extra;
        sizes[1] += extra;
        Splitter->setSizes(sizes);
    }
}

void TFormMain::setEditRecord(TFormEditRecord* editor)
{
    m_gridCommands->setEditRecord(editor);
}

void TFormMain::FontDialogApply(const QFont& font)
{
    if (fontTarget == 0)
        grdResults->setFont(font);
    else if (fontTarget == 1)
        lstCatalogs->setFont(font);
}

// ---- search ------------------------------------------------------------------------------------

void TFormMain::disableSearchControls()
{
    frameSearch->setSearching(true);
    frameKeywords->setSearching(true);
    // Nothing may change the catalogs a run is walking; the options wait until it is done.
    mnuAddCatalog->setEnabled(false);
    mnuOptions->setEnabled(false);
    // Its modal loop would hold the run, with Abort out of reach, until it closed.
    mnuSynonymEditor->setEnabled(false);
    // A print reads the rows the run is still writing: it waits for the run's end.
    mnuPrintSettings->setEnabled(false);
    mnuPrint->setEnabled(false);
    // A save would write the grid half filled, a change to the rows would upset the rows still
    // coming in: the Edit menu, Change Prices, Save and Append wait for the run's end.
    Results::setSearching(true);
    m_gridCommands->setSearching(true);
    replaceDialog->setEnabled(false);
}

void TFormMain::enableSearchControls()
{
    frameSearch->setSearching(false);
    frameKeywords->setSearching(false);
    mnuAddCatalog->setEnabled(true);
    mnuOptions->setEnabled(true);
    mnuSynonymEditor->setEnabled(true);
    mnuPrintSettings->setEnabled(true);
    mnuPrint->setEnabled(true);
    replaceDialog->setEnabled(true);
    m_gridCommands->setSearching(false);
    Results::setSearching(false);
}

void TFormMain::cmdSearchClick()
{
    // Enter and the button both lead here; a search already running is not started twice.
    if (CatalogManager::instance().isRunning())
        return;
    disableSearchControls();
    if (m_changePrices)
        CatalogManager::instance().setPriceSymbols(m_changePrices->priceSettings());
    bool started = false;
    try {
        started = CatalogManager::instance().search();
    } catch (const TolvaneException&) {
        frameKeywords->comboKeyword1->setEnabled(true);
        frameKeywords->comboKeyword1->setFocus();
    }
    // A run goes on after this returns: searchEnded puts the controls back.
    if (!started)
        enableSearchControls();
}

void TFormMain::searchEnded()
{
    enableSearchControls();
    Q_EMIT searchFinished();
}

void TFormMain::cmdAbortSearchClick()
{
    CatalogManager::instance().abortSearch();
}

void TFormMain::cmdClearClick()
{
    KeywordManager::clearKeywords();
    CatalogManager::instance().clearResults();
}

void TFormMain::keyPressEvent(QKeyEvent* event)
{
    // Enter searches and Esc aborts, unless a control uses the key itself (the grid's editor does).
    const bool inGrid = grdResults->isAncestorOf(QApplication::focusWidget());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A focused button takes Enter itself: Enter on Clear All clears, it does not search.
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (enter && button && isAncestorOf(button)) {
        if (button->isEnabled())
            button->click();
        return;
    }
    if (enter && !inGrid && frameSearch->cmdSearch->isEnabled()) {
        frameSearch->cmdSearch->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && frameSearch->cmdAbortSearch->isEnabled()) {
        frameSearch->cmdAbortSearch->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- dropped files -----------------------------------------------------------------------------

void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    const bool running = CatalogManager::instance().isRunning();
    if (!running && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    // The URLs carry the names' own bytes, which a decoded local path may have lost.
    QList<FilePath> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << FilePath::fromUrl(url);
    }
    event->acceptProposedAction();
    addDroppedFiles(paths);
}

void TFormMain::addDroppedFiles(const QList<FilePath>& paths)
{
    if (CatalogManager::instance().isRunning())
        return;
    CatalogManager::instance().addFiles(paths);
}

void TFormMain::endSession()
{
    CatalogManager::instance().abortForClose();
    // A box or dialog runs an event loop of its own that would hold the close until it was
    // answered: each is left, as Esc leaves it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    close();
}

void TFormMain::reportUnaddable(const QStringList& files)
{
    ShowMessage(QStringLiteral("These files named when Tolvane Desk was started could not be added to the "
                               "catalog list:\n") +
                    files.join(QLatin1Char('\n')),
                ApplicationTitle(), MessageIcon::Warning);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Closing in the middle of a search stops the search, with no box; the run's thread is done
    // with before the window goes.
    if (CatalogManager::instance().isRunning())
        CatalogManager::instance().abortForClose();
    QMainWindow::closeEvent(event);
}
