#pragma once

#include "dialogservice.h"

// The production DialogService: QMessageBox, QFileDialog, QFontDialog, QPrintDialog and QDesktopServices,
// parented to the active window.
class WidgetDialogService final : public DialogService
{
public:
    MessageAnswer message(const MessageBoxRequest& request) override;
    FileDialogResult openFiles(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<QFont> chooseFont(const QFont& initial, const QString& title, const FontApply& apply) override;
    bool openUrl(const QUrl& url) override;
    bool choosePrinter(QPrinter& printer, int pageCount) override;
};
