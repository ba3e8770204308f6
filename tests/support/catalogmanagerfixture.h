#pragma once

#include "catalog.h"
#include "catalogmanager.h"
#include "keywordpanelfixture.h"
#include "results.h"
#include "scripteddialogs.h"
#include "testfiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// A catalog manager bound to the controls the main window would give it, with a keyword panel,
// a results grid, scripted dialogs and a folder for catalog files. Header-only.
struct CatalogManagerFixture
{
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    KeywordPanelFixture panel;
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    QLabel* matches = new QLabel(&window);
    QLabel* searched = new QLabel(&window);
    QLabel* time = new QLabel(&window);
    QStatusBar* status = new QStatusBar(&window);
    QTableView* grid = new QTableView(&window);
    QProgressBar* progress = new QProgressBar(&window);
    QAction* edit = new QAction(&window);
    QAction* save = new QAction(&window);
    QAction* append = new QAction(&window);
    QAction* prices = new QAction(&window);
    QTemporaryDir dir;

    CatalogManagerFixture()
    {
        Results::bindControls(grid, edit, save, append, prices);
        Results::clearGrid();
        CatalogManager::createInstance({list, matches, searched, time, status, nullptr, nullptr, progress});
    }
    ~CatalogManagerFixture() { CatalogManager::destroyInstance(); }

    CatalogManager& manager() { return CatalogManager::instance(); }

    // The Search button: the run started (a refusal throws, as the manager's search does), then
    // the window's events handled until it has ended, as they are while a user waits.
    bool search()
    {
        const bool started = manager().search();
        waitForRun();
        return started;
    }

    void waitForRun()
    {
        QElapsedTimer waited;
        waited.start();
        while (manager().isRunning() && waited.elapsed() < 120'000)
            QTest::qWait(2);
        QCoreApplication::processEvents();
    }

    QString write(const QString& name, const QByteArray& content)
    {
        return WriteTestFile(dir, name, content);
    }

    QStringList listItems() const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    QStringList selectedItems() const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->isSelected())
                items << list->item(i)->text();
        }
        return items;
    }

    QStringList catalogOrder() const
    {
        QStringList names;
        for (const auto& [name, catalog] : CatalogManager::instance().catalogs())
            names << name;
        return names;
    }

    QStringList gridColumn(int col) const
    {
        QStringList cells;
        for (int row = 1; row < Results::rowCount(); ++row)
            cells << Results::cell(col, row);
        return cells;
    }
};
