#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormAbout;
}

// The modal "About Tolvane" box of Help > About Tolvane: the program's icon, name and version, a
// credit and a year line, and two links (a new e-mail to the makers, their web page) that hand
// their address to the desktop and close the box. The main window makes one for each use.
class TFormAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAbout)

public:
    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;

    void lblEmailClick();
    void lblWWWClick();

    // What the two links hand to the desktop.
    QString emailLink() const;
    QString webLink() const;

private:
    std::unique_ptr<Ui::TFormAbout> m_ui;
};
