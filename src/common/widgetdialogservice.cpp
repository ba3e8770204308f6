#include "widgetdialogservice.h"

#include "desktoplauncher.h"

#include <QPrintDialog>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

void prepare(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setWindowTitle(request.title);
    dialog.setNameFilter(request.filter);
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A file named there is offered again, in its folder.
    if (!request.directory.isEmpty() && QFileInfo(request.directory).isDir())
        dialog.setDirectory(request.directory);
    else if (!request.directory.isEmpty())
        dialog.selectFile(request.directory);
}

} // namespace

MessageAnswer WidgetDialogService::message(const MessageBoxRequest& request)
{
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    QMessageBox box(toQt(request.icon), request.title, request.text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, QApplication::activeWindow());
    if (yesNo && request.noByDefault)
        box.setDefaultButton(QMessageBox::No);
    const int answer = box.exec();
    if (!yesNo)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

FileDialogResult WidgetDialogService::openFiles(const FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow());
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles(), dialog.selectedNameFilter()};
}

FileDialogResult WidgetDialogService::saveFile(const FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow());
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own question before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles(), dialog.selectedNameFilter()};
}

std::optional<QFont> WidgetDialogService::chooseFont(const QFont& initial, const QString& title,
                                                     const FontApply& apply)
{
    QFontDialog dialog(initial, QApplication::activeWindow());
    dialog.setWindowTitle(title);
    if (apply) {
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* applyButton = buttons->addButton(QDialogButtonBox::Apply);
            QObject::connect(applyButton, &QPushButton::clicked, &dialog,
                             [&dialog, &apply] { apply(dialog.currentFont()); });
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

bool WidgetDialogService::openUrl(const QUrl& url)
{
    return DesktopLauncher().open(url);
}

bool WidgetDialogService::choosePrinter(QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}
