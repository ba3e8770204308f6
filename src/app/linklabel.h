#pragma once

#include <QLabel>

// A label that acts as a link: navy, underlined, a hand cursor, clicked by the mouse or by Enter
// or Space when it has the keyboard focus.
class LinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
