#pragma once

#include <QString>
#include <QStringView>

// What the find-and-replace dialog hands over with each of its buttons.
struct FindRequest
{
    enum class Button
    {
        FindNext,
        Replace,
        ReplaceAll
    };

    QString findText;
    QString replaceText;
    bool matchCase = true;
    Button button = Button::FindNext;
};

// Find and replace over the "Record" column of the results grid; "#" and "Catalog" are never
// searched. Works through the Results operations on the bound grid.
class ResultsFind final
{
public:
    // Find Next: from the row below the selection down, offering once to go on from the top.
    static void findNext(const FindRequest& request);
    // Selects and shows the first row from start on whose record contains text.
    static bool findFrom(const QString& text, int start, bool matchCase);
    // The end-of-grid message: a question when fromMiddle (true for Yes), else a notice.
    static bool askResumeFromStart(bool fromMiddle);
    // Replace (the first record at or below the selection that holds the text) and Replace All
    // (every record); each occurrence in such a record is replaced.
    static void replace(const FindRequest& request);

    // text lower-cased character by character, so positions in it are positions in text.
    static QString lowerCased(QStringView text);
    static bool contains(QStringView record, QStringView text, bool matchCase);
    // Replaces every occurrence of needle in cell; the search goes on after each inserted
    // replacement, so a replacement that holds the needle is not replaced again. False when
    // needle does not occur (an empty needle never does).
    static bool replaceIn(QString& cell, QStringView needle, QStringView replacement, bool matchCase);

private:
    static int selectionTop();
};
