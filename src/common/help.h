#pragma once

#include <QString>

class HelpWindow;
class QWidget;

// The program's help: HTML pages in the help folder beside the program (or, installed, in the
// shared data folder's tolvane-desk/help), shown in one help window.

// What CallHtmlHelp is asked to do; the values are those of the help calls the dialogs make.
enum HelpCommand : int
{
    DisplayContents = 1, // the contents page
    HelpContext = 15,    // the topic of a context number
};

// Context numbers of the dialogs' Help buttons.
inline constexpr int HelpContextPriceChange = 1000;
inline constexpr int HelpContextOptions = 1001;
inline constexpr int HelpContextSynonymEditor = 1002;

// The contents page: index.html of the help folder.
QString HelpFilePath();

// The page of a context number, or an empty string for a number with no topic.
QString HelpTopicPath(int context);

// Shows the contents page (DisplayContents) or the topic of context (HelpContext) in the help
// window, created on the first call as a window of owner and reused after that. An unknown
// context number or a missing page returns false and shows nothing: help that cannot be had is
// not worth a message.
bool CallHtmlHelp(QWidget* owner, HelpCommand command, int context = 0);

// The help window of the last successful call, or null while none exists.
HelpWindow* ActiveHelpWindow();
