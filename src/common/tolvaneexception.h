#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

enum class ErrorKind : quint8 {
    CatalogNotFound = 0,
    DuplicateCatalog = 1,
    NoCatalogs = 3,
    NoCatalogsSelected = 4,
    NoKeywords = 5,
    InvalidKeyword = 6,
    SearchAborted = 7,
};

// The program's refusals and its two internal signals, thrown by value and caught by reference.
// The kinds that need no context from the caller show their message box in the constructor;
// DuplicateCatalog and InvalidKeyword carry caption and message for the catcher (InvalidKeyword
// shows its box too, after writing the expression log).
class TolvaneException
{
public:
    explicit TolvaneException(ErrorKind kind);
    TolvaneException(ErrorKind kind, const QString& text);

    QString caption;
    QString message;
    QString detail;
    ErrorKind kind;

    // What the "No catalogs to search" question runs on Yes: the catalog manager's add dialog.
    static void setAddCatalogsHandler(std::function<void()> handler);
    // The expression log, "Tolvane_RegEx.log" in the program's data folder.
    static QString logFilePath();

private:
    void reportInvalidKeyword();
};
