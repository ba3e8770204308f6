#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <memory>
#include <optional>

class QPrinter;

// Every message box, file dialog and font dialog of the program, and every hand-over of a file or
// link to the desktop, goes through one DialogService. Production installs the widget version;
// tests install a scripted one that answers and records what was asked, so no test ever blocks on
// a modal window.

enum class MessageIcon { Information, Question, Warning, Error, NoIcon };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest
{
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    // Yes/No only: No is the default button, for a question whose Yes is hard to take back.
    bool noByDefault = false;
};

struct FileDialogRequest
{
    QString title;
    QString filter;          // Qt filter text, entries separated by ";;"
    QString defaultSuffix;   // without the dot
    QString directory;
    QString selectedFilter;  // preselected entry of filter
    bool multiple = false;   // open dialog: allow several files
};

struct FileDialogResult
{
    QStringList files;       // empty when the user cancelled
    QString selectedFilter;
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual MessageAnswer message(const MessageBoxRequest& request) = 0;
    virtual FileDialogResult openFiles(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
    // apply, when given, offers an Apply button that hands over the font shown without closing.
    using FontApply = std::function<void(const QFont&)>;
    virtual std::optional<QFont> chooseFont(const QFont& initial, const QString& title,
                                            const FontApply& apply = {}) = 0;
    // Opens a file, a folder or a link with the desktop's default application; false on failure.
    virtual bool openUrl(const QUrl& url) = 0;
    // The print dialog: the user sets up printer (its pages counted 1..pageCount); false on Cancel.
    virtual bool choosePrinter(QPrinter& printer, int pageCount) = 0;

    // The installed service. Installing replaces (and destroys) the previous one.
    static DialogService& instance();
    static void install(std::unique_ptr<DialogService> service);
};

// Short forms for the common message boxes.
MessageAnswer ShowMessage(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);
bool AskYesNo(const QString& text, const QString& title, MessageIcon icon = MessageIcon::Question);
// The same with No as the default button, so a second Enter declines.
bool AskYesNoDefaultNo(const QString& text, const QString& title);
