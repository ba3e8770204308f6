/*
 * Implements the scripted DialogService that tests install in place of real dialogs. Each dialog
 * call first records its request in a public list, then takes the front answer from that dialog's
 * own queue, so answers are used in the order the test scripted them. When a queue is empty the
 * call reports a test failure through QTest::qFail and still returns a refusal (No, an empty
 * result, nullopt or false), so the code under test goes on instead of blocking. Notices with only
 * an Ok button and openUrl need no scripted answer.
 */
#include "scripteddialogs.h"

#include <QTest>

// The reference is taken before ownership moves to DialogService; the move transfers the pointer,
// so the object it refers to stays where it is.
ScriptedDialogs& ScriptedDialogs::install()
{
    auto service = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& ref = *service;
    DialogService::install(std::move(service));
    return ref;
}

// openUrl's result is a setting, not a queue, so it never keeps this false.
bool ScriptedDialogs::allAnswersUsed() const
{
    return m_messageAnswers.empty() && m_openAnswers.empty() && m_saveAnswers.empty() &&
           m_fontAnswers.empty() && m_printerAnswers.empty();
}

MessageAnswer ScriptedDialogs::message(const MessageBoxRequest& request)
{
    messages.append(request);
    // Runs before any answer is chosen, for notices as well as questions.
    if (whileMessageShown)
        whileMessageShown(request);
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok; // a notice needs no script: it is checked through `messages`
    // qFail marks the test failed but does not leave this function, so a value must still be
    // returned.
    if (m_messageAnswers.empty()) {
        QTest::qFail(
            qPrintable(QStringLiteral("unexpected question: %1 / %2").arg(request.title, request.text)),
            __FILE__, __LINE__);
        return MessageAnswer::No;
    }
    const MessageAnswer answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

FileDialogResult ScriptedDialogs::openFiles(const FileDialogRequest& request)
{
    openRequests.append(request);
    if (m_openAnswers.empty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected open dialog: %1").arg(request.title)), __FILE__,
                     __LINE__);
        return {};
    }
    FileDialogResult answer = m_openAnswers.front();
    m_openAnswers.pop_front();
    return answer;
}

FileDialogResult ScriptedDialogs::saveFile(const FileDialogRequest& request)
{
    saveRequests.append(request);
    if (m_saveAnswers.empty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected save dialog: %1").arg(request.title)), __FILE__,
                     __LINE__);
        return {};
    }
    FileDialogResult answer = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return answer;
}

// The initial font is ignored: the scripted answer alone decides the result.
std::optional<QFont> ScriptedDialogs::chooseFont(const QFont&, const QString& title, const FontApply& apply)
{
    if (m_fontAnswers.empty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected font dialog: %1").arg(title)), __FILE__, __LINE__);
        return std::nullopt;
    }
    const FontAnswer answer = m_fontAnswers.front();
    m_fontAnswers.pop_front();
    // An applied font reaches the caller through apply before the final answer is returned; with
    // no apply callback the test fails, but the chosen font is still returned.
    if (answer.applied) {
        if (!apply)
            QTest::qFail("the font dialog offers no Apply button", __FILE__, __LINE__);
        else
            apply(*answer.applied);
    }
    return answer.chosen;
}

bool ScriptedDialogs::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return m_openUrlResult;
}

bool ScriptedDialogs::choosePrinter(QPrinter& printer, int pageCount)
{
    // The page count is recorded before the script is checked, so an unexpected print dialog still
    // shows up in printerRequests.
    printerRequests.append(pageCount);
    if (m_printerAnswers.empty()) {
        QTest::qFail("unexpected print dialog", __FILE__, __LINE__);
        return false;
    }
    const PrinterAnswer answer = m_printerAnswers.front();
    m_printerAnswers.pop_front();
    // choose runs only on acceptance, so a cancelled dialog leaves the printer as the caller set
    // it up.
    if (answer.accept && answer.choose)
        answer.choose(printer);
    return answer.accept;
}
