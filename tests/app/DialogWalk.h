// The walk over every dialog a person reaches from the status line's main
// menu and the store key: each enabled command of the sections' sub-menu bars,
// each push button and list row (a double tap) of the pages they show, and each
// push button and list row of the dialogs these open in turn (two deep), the
// record dialog's OK once fixes came among them. The properties that hold over every dialog (an untouched OK
// changes no file; a number typed over a selection is the number stored; a
// long list reaches its ends) walk it the same way.
#pragma once

#include "AppTestEnv.h"
#include "ReceiverBeside.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CDialog;

// Every stored file of the device but the operation logs, with its bytes.
using DeviceFiles = std::map<std::string, std::string>;

// A command as a person reaches it: a section of the main menu, then a button
// of its bar and an item of that menu, or a button of the page shown (`view`);
// or a key of the handheld pressed (`key`, the store key).
struct WalkCommand {
    UINT section = 0;
    int button = 0;
    UINT item = 0;
    int pageButton = 0;
    int view = 0;
    UINT key = 0;
};

// A step in a dialog: a tap on a push button (its id), a double tap on the
// first row of a list view (kRowStep plus the list's id), or, with IDOK, its OK
// once the receiver's fixes came (the record dialog's OK opens the create dialog).
inline constexpr int kRowStep = 0x10000;

// A trial: the command, then steps, each in the dialog the one before opened.
struct WalkTrial {
    WalkCommand command;
    std::vector<int> path;
};

std::string Describe(const WalkTrial& t);

class DialogWalkTest : public AppTest {
protected:
    // Writes `count` points P1, P2, ... into the data file, as the store writes them (the program stopped).
    void WritePointRecords(const std::wstring& dataFile, int count) const;
    // Stops and starts the program, its data file read.
    void Restart();
    void WaitForStartRead();
    DeviceFiles Snapshot() const;
    // The operation logs of the device, with their texts.
    DeviceFiles Logs() const;
    // Puts the device back as `baseline_` holds it and starts the program on it
    // again; with `logs`, the operation logs too.
    void PutBack(const DeviceFiles* logs = nullptr);
    int View();

    // Every enabled command of the bars of the main menu's sections, and every
    // push button of each page they show; `atPage` sees each page shown.
    std::vector<WalkCommand> Commands(const std::function<void(UiTestDriver&, CView&)>& atPage = {});

    // What a trial came to.
    struct Outcome {
        bool dialogAtEnd = false;  // the whole path opened its dialogs
        std::vector<UINT> templates;
        std::vector<int> buttons;  // the push buttons and list rows of the last dialog
        bool refused = false;      // the OK kept a dialog open
        bool hasOk = false;        // the last dialog has an OK button
        std::vector<UINT> trapped; // dialogs still open after the presses a person gives them
    };
    // Runs a trial: `atEnd` (when given) acts in the last dialog, which is then
    // OK'd (`ok`) or cancelled; each dialog on the way is closed the same way
    // after the next one closed; message boxes are declined.
    Outcome Run(const WalkTrial& trial, bool ok,
                const std::function<void(UiTestDriver&, CDialog&)>& atEnd = {});
    // How a trial leaves each dialog on its way, the innermost first.
    using Leave = std::function<void(UiTestDriver&, CDialog&, size_t level, Outcome&)>;
    // The same, each dialog left by `leave`; message boxes get `boxAnswer`.
    Outcome Run(const WalkTrial& trial, int boxAnswer, const Leave& leave,
                const std::function<void(UiTestDriver&, CDialog&)>& atEnd = {});

    // Walks every dialog: each trial is explored (its last dialog opened,
    // `explore` acting there, everything cancelled), its buttons queued two
    // deep, the device put back, and then `visit` runs it as it likes.
    void ForEachDialog(const std::function<void(UiTestDriver&, CDialog&)>& explore,
                       const std::function<void(const WalkTrial&, const Outcome&)>& visit,
                       const std::function<void(UiTestDriver&, CView&)>& atPage = {});

    // Takes one step (a button, a row, an OK after fixes) in `parent`.
    void TakeStep(UiTestDriver& driver, CWnd& parent, int step);
    // The steps a trial's last dialog is walked on with.
    static std::vector<int> NextSteps(const WalkTrial& trial, const Outcome& explored);
    // The push buttons of `parent` a person can tap, but its OK and Cancel,
    // and a row step for each list view of it that shows a row.
    static std::vector<int> PushButtons(CWnd* parent);

    DeviceFiles baseline_;
    ReceiverBeside receiver_;
    std::map<int, WalkCommand> pagesBy_;  // the bar command that shows each page
};
