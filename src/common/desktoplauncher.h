#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

// Hands a file, a folder or a link to the desktop's opener (xdg-open) and learns whether the
// opener could open it. Starting the opener is not enough: it is found on every desktop, and only
// its exit status says that no mail program or browser is set up for the address.
class DesktopLauncher final
{
public:
    // opener: the program given the address; empty hands the address to Qt's desktop services,
    // which can only say whether an opener was started. patience: how long to wait for the
    // opener's verdict.
    explicit DesktopLauncher(QString opener = defaultOpener(),
                             std::chrono::milliseconds patience = std::chrono::seconds(2));

    bool open(const QUrl& url) const;

    // xdg-open where it is installed, else empty.
    static QString defaultOpener();

private:
    QString m_opener;
    std::chrono::milliseconds m_patience;
};
