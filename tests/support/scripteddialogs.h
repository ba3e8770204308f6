#pragma once

#include "dialogservice.h"

#include <QList>
#include <QUrl>

#include <deque>
#include <functional>

// A DialogService for tests: answers come from a script, everything shown is recorded. A dialog
// the script did not expect fails the running test (and is answered No / Cancel) instead of
// blocking it.
class ScriptedDialogs final : public DialogService
{
public:
    // Installs a fresh instance and returns it (owned by DialogService).
    static ScriptedDialogs& install();

    void answerMessage(MessageAnswer answer) { m_messageAnswers.push_back(answer); }
    void answerOpen(const QStringList& files, const QString& filter = {})
    {
        m_openAnswers.push_back({files, filter});
    }
    // An empty file name is the user cancelling.
    void answerSave(const QString& file, const QString& filter = {})
    {
        m_saveAnswers.push_back({file.isEmpty() ? QStringList() : QStringList{file}, filter});
    }
    // applied: a font the user applies with the Apply button before the final answer.
    void answerFont(std::optional<QFont> font, std::optional<QFont> applied = std::nullopt)
    {
        m_fontAnswers.push_back({font, applied});
    }
    void setOpenUrlResult(bool ok) { m_openUrlResult = ok; }
    // choose, when given, sets up the printer as the user would (a PDF file, a page range).
    void answerPrinter(bool accept, std::function<void(QPrinter&)> choose = {})
    {
        m_printerAnswers.push_back({accept, std::move(choose)});
    }

    // Runs while a message box is up, as a user reads it: the box's own event loop goes on meanwhile.
    std::function<void(const MessageBoxRequest&)> whileMessageShown;

    QList<MessageBoxRequest> messages;
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    QList<QUrl> openedUrls;
    QList<int> printerRequests; // the page count each print dialog offered

    // Every scripted answer was used.
    bool allAnswersUsed() const;

    MessageAnswer message(const MessageBoxRequest& request) override;
    FileDialogResult openFiles(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<QFont> chooseFont(const QFont& initial, const QString& title,
                                    const FontApply& apply) override;
    bool openUrl(const QUrl& url) override;
    bool choosePrinter(QPrinter& printer, int pageCount) override;

private:
    std::deque<MessageAnswer> m_messageAnswers;
    std::deque<FileDialogResult> m_openAnswers;
    std::deque<FileDialogResult> m_saveAnswers;
    struct FontAnswer
    {
        std::optional<QFont> chosen;
        std::optional<QFont> applied;
    };
    std::deque<FontAnswer> m_fontAnswers;
    struct PrinterAnswer
    {
        bool accept = false;
        std::function<void(QPrinter&)> choose;
    };
    std::deque<PrinterAnswer> m_printerAnswers;
    bool m_openUrlResult = true;
};
