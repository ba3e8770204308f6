#pragma once

#include "catalog.h"
#include "catalogmanager.h"
#include "keywordpanelfixture.h"
#include "results.h"
#include "scripteddialogs.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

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
        Catalog::setProgressBar(progress);
        CatalogManager::createInstance({list, matches, searched, time, status, nullptr, nullptr});
    }
    ~CatalogManagerFixture() { CatalogManager::destroyInstance(); }

    CatalogManager& manager() { return CatalogManager::instance(); }

    QString write(const QString& name, const QByteArray& content) { return WriteTestFile(dir, name, content); }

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
