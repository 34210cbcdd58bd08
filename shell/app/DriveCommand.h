// The commands a test sends to a program started with --drive, one a line on
// standard input, and the escaping of texts in commands and answers. Every
// command is something a person at the screen could do or see: a tap, a key,
// typing, picking a row, reading a control, a screenshot, or waiting until
// something shows.
//
//   tap X Y                 tap at a screen point
//   click ID                tap the control ID (the active window's first)
//   key VK [SCAN]           press and release a key
//   type TEXT               type TEXT (the rest of the line)
//   settext ID TEXT         tap the edit ID, clear it and type TEXT
//   combo ID INDEX          pick entry INDEX of the combo box ID
//   listbox ID INDEX        tap row INDEX of the list box ID
//   listrow ID ROW          tap row ROW of the list view ID
//   doublelistrow ID ROW    double-tap it
//   tree ID TEXT            tap the shown item TEXT of the tree view ID; a closed
//                           folder is then opened by a tap on its button
//   text ID                 answers the control's text
//   enabled ID              answers 1 or 0
//   check ID                answers the button's check state
//   top                     answers what is in front: "dialog ID CAPTION", "box CAPTION",
//                           "frame CAPTION" or "none"
//   box                     answers the message box in front: "CAPTION<tab>TEXT"
//   menu ID                 the pop-up menu the next command opens picks command ID
//                           (0: cancels it); that command fails when none opens
//   screenshot FILE         the screen as PNG to FILE
//   wait-top S dialog ID    wait up to S seconds until dialog ID is in front
//   wait-top S box|frame    ... until a message box / the main frame is in front
//   wait-text S ID TEXT     ... until the control's text contains TEXT
//   wait-exact S ID [TEXT]  ... until the control's text is TEXT (empty: until it is empty)
//   wait-enabled S ID       ... until the control is enabled
//
// Texts (in commands and answers) are UTF-8 with \\, \n, \r and \t escaped.
#pragma once

#include <string>
#include <string_view>

enum class DriveVerb {
    Tap, Click, Key, Type, SetText, Combo, ListBox, ListRow, DoubleListRow, Tree,
    Text, Enabled, Check, Top, Box, Menu, Screenshot, WaitTop, WaitText, WaitExact, WaitEnabled
};

// What wait-top waits for.
enum class DriveTop { Dialog, Box, Frame };

struct DriveCommand {
    DriveVerb verb = DriveVerb::Top;
    int id = 0;          // control, dialog template or menu command id; key code for key
    int x = 0, y = 0;    // tap point; scan code (x) for key; index or row (x)
    DriveTop top = DriveTop::Frame;
    double seconds = 0;  // bound of a wait
    std::wstring text;   // typed or awaited text
    std::string file;    // screenshot file (host path)
};

// The longest command line taken; longer ones are refused whole.
inline constexpr size_t kMaxDriveLine = 16384;

// Parses one line (without its line end); false with a short reason in *error.
bool ParseDriveCommand(std::string_view line, DriveCommand& out, std::string* error);

// Escapes a text for an answer line; UnescapeDriveText is its inverse (false on a bad escape).
std::string EscapeDriveText(const std::wstring& text);
bool UnescapeDriveText(std::string_view escaped, std::wstring& out);
