#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's icon, drawn from the same picture the desktop's application menu shows
// (tolvane-desk.svg, built into the program).
QIcon ProgramIcon();

// The picture at size, centred and scaled to fit without distortion, on a transparent ground.
QPixmap ProgramIconPixmap(QSize size);
