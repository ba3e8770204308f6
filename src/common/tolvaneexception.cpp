/*
 * Turns each error kind into the user's message: the constructors show a box at once or fill
 * caption and message for the catcher, by kind. The add-catalogs handler lives in a function-local
 * static that setAddCatalogsHandler fills and the NoCatalogs question calls on Yes. InvalidKeyword
 * writes the expression log first, so its box can say whether the log was saved. Kinds not named
 * in a switch only store kind and detail.
 */
#include "tolvaneexception.h"

#include "common.h"
#include "dialogservice.h"

#include <QDir>
#include <QSaveFile>

namespace {

std::function<void()>& addCatalogsHandler()
{
    // Empty until setAddCatalogsHandler is called.
    static std::function<void()> handler;
    return handler;
}

// The log holds the three-line report (lines joined by LF) and one CR LF at its end; it replaces
// the previous log.
bool writeExpressionLog(const QString& report)
{
    // QSaveFile replaces the old log only on commit, so a failed write leaves the previous log as
    // it was.
    QSaveFile log(TolvaneException::logFilePath());
    if (!log.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = report.toUtf8() + "\r\n";
    // A short write returns false without committing, and the file being written is dropped.
    return log.write(bytes) == bytes.size() && log.commit();
}

} // namespace

TolvaneException::TolvaneException(ErrorKind kind) : kind(kind)
{
    switch (kind) {
    case ErrorKind::NoCatalogs:
        if (AskYesNo(QStringLiteral("There are no items in the catalog listbox.\n"
                                    "Would you like to add a catalog to search now?"),
                     QStringLiteral("No catalogs to search"), MessageIcon::Information)) {
            // With no handler set, Yes closes the question and nothing more happens.
            if (addCatalogsHandler())
                addCatalogsHandler()();
        }
        break;
    case ErrorKind::NoCatalogsSelected:
        ShowMessage(QStringLiteral("There are no catalogs selected. \nPlease select at least one catalog to search"),
                    QStringLiteral("No catalogs to search"), MessageIcon::Information);
        break;
    case ErrorKind::NoKeywords:
        ShowMessage(QStringLiteral("Please enter at least one keyword to search for"),
                    QStringLiteral("No keywords entered"), MessageIcon::Information);
        break;
    default:
        break;
    }
}

// detail keeps the text for every kind, not only the two handled here.
TolvaneException::TolvaneException(ErrorKind kind, const QString& text) : detail(text), kind(kind)
{
    switch (kind) {
    case ErrorKind::DuplicateCatalog:
        caption = QStringLiteral("Duplicate Catalog");
        message = QStringLiteral("A catalog named '") + text +
                  QStringLiteral("' is already in the list.\nWould you like to remove it and add this one ?");
        break;
    case ErrorKind::InvalidKeyword:
        reportInvalidKeyword();
        break;
    default:
        break;
    }
}

void TolvaneException::reportInvalidKeyword()
{
    const bool logged = writeExpressionLog(detail);
    // The keyword's number is the single character after the first "#" ("Keyword #3: ..." gives
    // "3"); with no "#" it is the first character, and a "#" at the very end leaves it empty.
    const qsizetype hash = detail.indexOf(QLatin1Char('#'));
    QString box;
    if (hash >= 0 && hash + 1 < detail.size())
        box = detail.at(hash + 1);
    else if (hash < 0 && !detail.isEmpty())
        box = detail.at(0);
    // Saying the description was saved when it was not would send the user looking for nothing.
    const QString logLine = logged
                                ? QStringLiteral("A description of this error has been saved to the file 'Tolvane_RegEx.log'\n")
                                : QStringLiteral("A description of this error could not be saved to the file 'Tolvane_RegEx.log'\n");
    message = QStringLiteral("Keyword #") + box +
              QStringLiteral(" contains invalid characters\n"
                             "Try removing characters that are not numbers or letters (non alpha-numeric)\n") +
              logLine;
    caption = QStringLiteral("Invalid Keyword");
    // The box is shown from the constructor, before the exception is thrown.
    ShowMessage(message, caption, MessageIcon::Information);
}

void TolvaneException::setAddCatalogsHandler(std::function<void()> handler)
{
    addCatalogsHandler() = std::move(handler);
}

QString TolvaneException::logFilePath()
{
    return QDir(ProgramDataFolder()).filePath(QStringLiteral("Tolvane_RegEx.log"));
}
