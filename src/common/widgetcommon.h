#pragma once

class QListWidget;
class QStatusBar;

// Helpers that work on widgets.

// Remembers the main window's status bar for the parts that write to it.
void SetStatusBar(QStatusBar* statusBar);
QStatusBar* StatusBar();

// Lets the list scroll horizontally as far as its widest item (plus a 10 pixel margin).
// Returns the width set.
int FitListBoxExtent(QListWidget& list);
