#pragma once

#include "filepath.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// The catalog "-": what comes on standard input, kept in a file of its own for as long as the
// search runs, since a catalog is read by its path (and on several threads). The file is named
// "(standard input)", so matches, saved files and messages show that name.
class StandardInputCatalog final
{
public:
    // Puts the kept copy in the place of every "-" in catalogs; standard input is read once, at
    // the first. False with *error set when it cannot be read or kept.
    bool take(QList<FilePath>& catalogs, QString* error);

private:
    bool keep(QString* error);

    QTemporaryDir m_folder;
    FilePath m_copy;
};
