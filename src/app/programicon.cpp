#include "programicon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

const QString iconResource = QStringLiteral(":/tolvane-desk.svg");

} // namespace

QPixmap ProgramIconPixmap(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(iconResource);
    if (!renderer.isValid())
        return pixmap;
    QSize picture = renderer.defaultSize();
    picture.scale(size, Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), picture);
    target.moveCenter(QRectF(QPointF(0, 0), size).center());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    return pixmap;
}

QIcon ProgramIcon()
{
    // Drawn at the sizes window managers and task bars ask for, so none of them is a blurred scale.
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramIconPixmap(QSize(side, side)));
    return icon;
}
