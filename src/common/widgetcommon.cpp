#include "widgetcommon.h"

#include <QFontMetrics>
#include <QHash>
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
    // Lists are refitted after every item added, so a long list would measure each text over and
    // over: keep what was measured for the font in use.
    static QString measuredFont;
    static QHash<QString, int> widths;
    const QFont& font = list.font();
    if (font.key() != measuredFont) {
        measuredFont = font.key();
        widths.clear();
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int i = 0; i < list.count(); ++i) {
        const QString text = list.item(i)->text();
        auto width = widths.constFind(text);
        if (width == widths.constEnd())
            width = widths.insert(text, metrics.horizontalAdvance(text));
        widest = std::max(widest, *width);
    }
    // QListView sizes its scrollable content to the widest item by itself; what is left for us is
    // to keep the horizontal bar available and to scroll by pixels so that the whole width is reached.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return widest + 10;
}
