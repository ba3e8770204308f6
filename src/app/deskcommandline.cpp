/*
 * Parses the application's arguments with QCommandLineParser, with one of two outcomes. If help,
 * the version or a parse error was asked for, it prints the answer and returns an exit status for
 * the caller to end with. Otherwise it returns nothing, and the named catalogs are split into
 * existing absolute paths (files()) and messages for names not found (unaddable()). The arguments
 * are read from QCoreApplication, so the application object must exist before process() is called.
 */
#include "deskcommandline.h"

#include "filepath.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

std::optional<int> DeskCommandLine::process()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tolvane Desk searches catalogs (price lists) for keywords and shows the matching\n"
        "records in a results grid. A catalog is a text file with one item a line, a workbook\n"
        "(.xlsx, .xls, .ods: a sheet row is a record), a PDF (a text line is a record), a\n"
        "compressed file (gzip, xz, zstd, bzip2) or a zip of catalogs; those that are not\n"
        "text are converted once and kept in the cache folder. Every change to the results\n"
        "can be undone (Edit > Undo). Large catalogs get an index after their first search,\n"
        "so later searches read only the parts that can match.\n"
        "The files named are added to the catalog list, ticked; when Tolvane Desk is already\n"
        "running, its window takes them."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Catalog files to add, ticked."),
                                 QStringLiteral("[FILE...]"));
    // parse() is used rather than QCommandLineParser::process(), which would exit by itself; this
    // way the error gets the program's own prefix and the status 2 is returned to the caller.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tolvane-desk: %s\nTry 'tolvane-desk --help' for more information.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    // Help is checked before the version, so with both -h and -v the help text wins; either way no
    // FILE is looked at.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::puts("tolvane-desk " TOLVANE_VERSION_STRING);
        return 0;
    }
    // A name typed wrong is said here, where the user typed it, instead of becoming a catalog that
    // fails at every search.
    const QDir current = QDir::current();
    for (const QString& file : parser.positionalArguments()) {
        // Resolved against the current folder and cleaned: "../prices.txt" typed in /data/work
        // becomes /data/prices.txt, a path still valid for a running window whose current folder
        // differs.
        const QString path = QDir::cleanPath(current.absoluteFilePath(file));
        if (FilePath(path).exists())
            m_files.append(path);
        else {
            // The terminal message shows the name as typed, in the local 8-bit encoding;
            // m_unaddable keeps a readable text for the window.
            std::fprintf(stderr, "tolvane-desk: cannot add '%s': No such file or directory\n",
                         QFile::encodeName(file).constData());
            m_unaddable.append(QStringLiteral("%1: No such file or directory").arg(file));
        }
    }
    // No value means carry on, even when some or all names were unaddable.
    return std::nullopt;
}
