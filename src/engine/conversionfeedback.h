#pragma once

#include "catalogsource.h"

#include <QString>

class QStatusBar;

// The window's side of a catalog's conversion to text: the status bar says "Converting
// book.xlsx: 40%", the progress bar follows, the window stays live and Abort stops it.
class ConversionFeedback final
{
public:
    static void setStatusBar(QStatusBar* bar) { s_statusBar = bar; }

    // The text the catalog is searched in. Throws CatalogOpenError, with a message naming the
    // catalog and the reason, when it cannot be converted, and TolvaneException(SearchAborted)
    // when the user aborted.
    static CatalogSource resolve(const QString& name, const FilePath& path);

private:
    static inline QStatusBar* s_statusBar = nullptr;
};
