/*
 * Keeps the one installed DialogService in a function-local static and routes the short
 * message-box forms through it. Debug builds assert when instance is called before install.
 */
#include "dialogservice.h"

#include <QtGlobal>

namespace {

std::unique_ptr<DialogService>& installed()
{
    static std::unique_ptr<DialogService> service;
    return service;
}

} // namespace

DialogService& DialogService::instance()
{
    auto& service = installed();
    Q_ASSERT_X(service, "DialogService::instance", "no dialog service installed");
    return *service;
}

void DialogService::install(std::unique_ptr<DialogService> service)
{
    installed() = std::move(service);
}

MessageAnswer ShowMessage(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)
{
    return DialogService::instance().message({text, title, icon, buttons});
}

bool AskYesNo(const QString& text, const QString& title, MessageIcon icon)
{
    return ShowMessage(text, title, icon, MessageButtons::YesNo) == MessageAnswer::Yes;
}

bool AskYesNoDefaultNo(const QString& text, const QString& title)
{
    // Builds the request directly, because ShowMessage has no way to set noByDefault.
    return DialogService::instance().message(
               {text, title, MessageIcon::Question, MessageButtons::YesNo, /*noByDefault=*/true}) ==
           MessageAnswer::Yes;
}
