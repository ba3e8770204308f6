#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The program's help viewer: the HTML help pages in a browser with Back, Forward and Contents
// buttons. It is a window of its own beside the main window, never modal, so the user can keep
// reading while working in a dialog.
class HelpWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpWindow)

public:
    explicit HelpWindow(QWidget* owner = nullptr);

    // Shows the page (a local HTML file) and brings the window to the front.
    void showPage(const QString& path);

    // The page the Contents button returns to.
    void setContentsPage(const QString& path) { m_contentsPage = QUrl::fromLocalFile(path); }

    QUrl currentPage() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    void goToContents();
    void updateTitle();

    QTextBrowser* m_browser = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QToolButton* m_contentsButton = nullptr;
    QUrl m_contentsPage;
};
