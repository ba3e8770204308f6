#pragma once

#include "dialogservice.h"

// The benchmarks' dialogs: every message is answered at once and every other dialog is
// cancelled, so a run never waits for a click.
class SilentDialogs final : public DialogService
{
public:
    MessageAnswer message(const MessageBoxRequest&) override { return MessageAnswer::Ok; }
    FileDialogResult openFiles(const FileDialogRequest&) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest&) override { return {}; }
    std::optional<QFont> chooseFont(const QFont&, const QString&, const FontApply&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool choosePrinter(QPrinter&, int) override { return false; }
};
