#include "widgetcommon.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QStatusBar>

#include <algorithm>

namespace {
QStatusBar* rememberedStatusBar = nullptr;
}

void SetStatusBar(QStatusBar* statusBar)
{
    rememberedStatusBar = statusBar;
}

QStatusBar* StatusBar()
{
    return rememberedStatusBar;
}

int FitListBoxExtent(QListWidget& list)
{
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (int i = 0; i < list.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list.item(i)->text()));
    // QListView sizes its scrollable content to the widest item by itself; what is left for us is
    // to keep the horizontal bar available and to scroll by pixels so that the whole width is reached.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return widest + 10;
}
