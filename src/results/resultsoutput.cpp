#include "resultsoutput.h"

#include "common.h"
#include "dialogservice.h"
#include "results.h"
#include "resultsfile.h"
#include "resultsmodel.h"
#include "resultstable.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace {

constexpr ResultsFormat SaveFormats[] = {ResultsFormat::Csv,  ResultsFormat::Doc, ResultsFormat::Html,
                                         ResultsFormat::Text, ResultsFormat::Xls, ResultsFormat::Xlsx};
constexpr ResultsFormat AppendFormats[] = {ResultsFormat::Csv, ResultsFormat::Html};

// 1-based, as the dialog numbers its filters; 0 when the chosen filter is none of them.
int filterIndex(const QStringList& filters, const QString& chosen)
{
    return int(filters.indexOf(chosen)) + 1;
}

// A name typed without an extension gets the one of the filter it is saved with: "prices" saved
// as CSV is "prices.csv". A name with an extension is kept as typed.
QString withFilterSuffix(const QString& fileName, const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*(\\.[^ ;)]+)\\)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    if (!match.hasMatch() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + match.captured(1);
}

void formatNotRecognised()
{
    ShowMessage(QStringLiteral("File format not recognised"), ApplicationTitle(), MessageIcon::Information);
}

// The busy cursor while a file is written; ShowFileError takes it away itself before its box.
class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

QString ResultsOutput::lastFileName;

// prepareOutput and restoreOutput: the columns the options leave out are hidden in the grid for
// the save, and shown again however the save ends. The search-information row is not put into
// the grid: the table handed to the writer carries it above the caption row.
class ResultsOutput::PreparedOutput
{
public:
    PreparedOutput() : m_grid(Results::grid())
    {
        m_hideNumber = !Results::saveResultNumber;
        m_hideCatalog = !Results::saveFileName;
        setHidden(true);
    }
    ~PreparedOutput() { setHidden(false); }
    PreparedOutput(const PreparedOutput&) = delete;
    PreparedOutput& operator=(const PreparedOutput&) = delete;

private:
    void setHidden(bool hidden)
    {
        if (!m_grid)
            return;
        if (m_hideNumber)
            m_grid->setColumnHidden(ResultsModel::NumberColumn, hidden);
        if (m_hideCatalog)
            m_grid->setColumnHidden(ResultsModel::CatalogColumn, hidden);
    }

    QTableView* m_grid;
    bool m_hideNumber;
    bool m_hideCatalog;
};

QStringList ResultsOutput::saveFilters()
{
    return {QStringLiteral("CSV File (*.csv)"),   QStringLiteral("Word File (*.doc)"),
            QStringLiteral("HTML File (*.html)"), QStringLiteral("Text File (*.txt)"),
            QStringLiteral("Excel File (*.xls)"), QStringLiteral("Excel Workbook (*.xlsx)")};
}

QStringList ResultsOutput::appendFilters()
{
    return {QStringLiteral("CSV File (*csv)"), QStringLiteral("HTML File (*.html)")};
}

void ResultsOutput::save(const Results& results)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save Results...");
    request.filter = saveFilters().join(QStringLiteral(";;"));
    request.selectedFilter = saveFilters().first();
    // No fixed default suffix: a name typed without one gets the chosen filter's below.
    request.directory = lastFileName;
    const FileDialogResult chosen = DialogService::instance().saveFile(request);
    if (chosen.files.isEmpty() || chosen.files.first().isEmpty())
        return;
    const QString fileName = withFilterSuffix(chosen.files.first(), chosen.selectedFilter);
    lastFileName = fileName;
    if (QFileInfo::exists(fileName) && !AskYesNo(QStringLiteral("Do you want to replace the existing ") +
                                                     QFileInfo(fileName).fileName() + QLatin1Char('?'),
                                                 QStringLiteral("File already exists"), MessageIcon::Warning))
        return;

    // The keywords of the last search, not what the boxes hold now.
    const KeywordManager& keywords = results.searchInfo;
    const QString searchInfo =
        Results::saveSearchInfo
            ? SearchInfoText(QDateTime::currentDateTime(), keywords.describe(), keywords.describePriceRange())
            : QString();
    PreparedOutput prepared;
    saveToFile(fileName, filterIndex(saveFilters(), chosen.selectedFilter), searchInfo);
}

void ResultsOutput::append(const Results&)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Append Results...");
    request.filter = appendFilters().join(QStringLiteral(";;"));
    request.selectedFilter = appendFilters().first();
    request.directory = lastFileName;
    // An open dialog: the file must already exist.
    const FileDialogResult chosen = DialogService::instance().openFiles(request);
    if (chosen.files.isEmpty() || chosen.files.first().isEmpty())
        return;
    lastFileName = chosen.files.first();
    appendToFile(chosen.files.first(), filterIndex(appendFilters(), chosen.selectedFilter));
}

void ResultsOutput::saveToFile(const QString& fileName, int filterIndex, const QString& searchInfo)
{
    if (filterIndex < 1 || filterIndex > int(std::size(SaveFormats))) {
        formatNotRecognised();
        return;
    }
    if (!Results::model())
        return;
    QString error;
    bool saved = false;
    {
        BusyCursor busy;
        const ResultsTable table(*Results::model(), shownColumns(false), searchInfo, shownRowOrder());
        saved = ResultsFile::save(fileName, SaveFormats[filterIndex - 1], table, &error);
    }
    if (!saved)
        ShowFileError(error, QStringLiteral("Tolvane Desk"));
}

void ResultsOutput::appendToFile(const QString& fileName, int filterIndex)
{
    if (filterIndex < 1 || filterIndex > int(std::size(AppendFormats))) {
        formatNotRecognised();
        return;
    }
    if (!Results::model())
        return;
    QString error;
    bool appended = false;
    {
        BusyCursor busy;
        // Always all three columns and no search-information row, whatever the options say.
        const ResultsTable table(*Results::model(), shownColumns(true), QString(), shownRowOrder());
        appended = ResultsFile::append(fileName, AppendFormats[filterIndex - 1], table, &error);
    }
    if (!appended)
        ShowFileError(error, QStringLiteral("Tolvane Desk"));
}

std::vector<int> ResultsOutput::shownColumns(bool includeHidden)
{
    QTableView* grid = Results::grid();
    if (!grid)
        return ResultsTable::allColumns();
    std::vector<int> columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < ResultsModel::ColumnCount; ++visual) {
        const int column = header->logicalIndex(visual);
        if (includeHidden || !grid->isColumnHidden(column))
            columns.push_back(column);
    }
    return columns;
}

std::vector<int> ResultsOutput::shownRowOrder()
{
    QTableView* grid = Results::grid();
    if (!grid || !grid->verticalHeader()->sectionsMoved())
        return {};
    const QHeaderView* header = grid->verticalHeader();
    std::vector<int> order(size_t(header->count()));
    for (int visual = 0; visual < header->count(); ++visual)
        order[size_t(visual)] = header->logicalIndex(visual);
    return order;
}
