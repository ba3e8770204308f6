#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class Results;

// File > Save Results and File > Append Results: the dialogs, the overwrite question, the
// search-information row and the columns the options leave out, and the error report. The
// writing itself is ResultsFile's.
class ResultsOutput final
{
public:
    // The save dialog's filters, in the order of their filter index (1 to 6).
    static QStringList saveFilters();
    // The append dialog's filters (1: CSV, 2: HTML).
    static QStringList appendFilters();

    static void save(const Results& results);
    static void append(const Results& results);

private:
    static QString lastFileName;

    // Hides the columns the options leave out of a save; the guard shows them again.
    class PreparedOutput;
    static void saveToFile(const QString& fileName, int filterIndex, const QString& searchInfo);
    static void appendToFile(const QString& fileName, int filterIndex);
    // The grid's columns as shown, left to right, without the hidden ones.
    static std::vector<int> shownColumns(bool includeHidden);
    // The model rows top to bottom as shown; empty when that is the model's own order.
    static std::vector<int> shownRowOrder();
};
