#pragma once

#include "filepath.h"

#include <QString>
#include <QtGlobal>

#include <chrono>

// Helpers shared by several subsystems. None of them needs a widget.

// The application title shown in message boxes and the main window's caption.
QString ApplicationTitle();

// Hands a file (explore = false) or a folder (explore = true) to the desktop. A text with a URL
// scheme such as "mailto:" or "https:" is handed over as a link. A failure is reported to the user
// here ("Unable to launch file: '...'") and returns false.
bool OpenInShell(const QString& path, bool explore);
// The same for a file or folder named by its own bytes.
bool OpenInShell(const FilePath& path, bool explore);

// major.minor.release of the program.
QString VersionString();

// The number with the locale's group separators and no decimals: 1234567 -> "1,234,567" (en_US).
QString FormatCount(qint64 value);

// A search time as "[h.][m.]s.mmm": hours and minutes only when not 0, milliseconds always three
// digits, rounded to the nearest millisecond. 65.25 s -> "1.5.250", 3601 s -> "1.1.000".
QString FormatElapsed(std::chrono::nanoseconds elapsed);

// Error box for a file that could not be read or written.
void ShowFileError(const QString& message, const QString& title);

// The folder for files the program keeps beside itself (synonyms.csv, the expression log): the
// executable's folder when it is writable, else the user's application data folder (created on
// demand).
QString ProgramDataFolder();
