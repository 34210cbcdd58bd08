// The control-test dialog (template 9001): every kind of control, filled in
// OnInitDialog, with its values exchanged through DDX and every notification
// it hears written to a log as text ("BN_CLICKED 1010", "NM_CLICK 1050 row 2").
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr UINT IDD_TEST = 9001;
inline constexpr UINT IDD_INNER = 9002;
inline constexpr int IDC_NAME = 1001, IDC_PASSWORD = 1002, IDC_NUMBER = 1003, IDC_NOTES = 1004, IDC_READONLY = 1005,
                     IDC_CHECK = 1010, IDC_GROUP = 1020, IDC_RADIO_A = 1021, IDC_RADIO_B = 1022, IDC_DATUM = 1030,
                     IDC_PORT = 1031, IDC_LISTBOX = 1040, IDC_LIST = 1050, IDC_TREE = 1060, IDC_PROGRESS = 1070,
                     IDC_DATE = 1080, IDC_SCROLL = 1090, IDC_OWNER = 1100, IDC_PICTURE = 1110, IDC_INNER = 1120,
                     IDC_INNER_NOTE = 2001;

// An owner-drawn button that fills itself with one colour (darker while pressed).
class SwatchButton : public CButton {
public:
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    int draws = 0;
    UINT lastState = 0;
};

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(IDD_TEST) {}
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    std::wstring name = L"Base";
    int number = 42;
    int checked = 1;
    int datum = 2;
    std::wstring port = L"COM2";
    CListCtrl list;
    SwatchButton swatch;
    HTREEITEM treeRoot = 0, treeChild = 0;
    std::vector<std::string> log;
    // Runs when the inner button is pressed (the default opens the inner dialog).
    std::function<void()> onInner;
    // Messages WM_APP + n arrive here with their wParam.
    std::function<LRESULT(WPARAM)> onApp;
    std::vector<std::string> activations;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class InnerDialog : public CDialog {
public:
    explicit InnerDialog(CWnd* parent) : CDialog(IDD_INNER, parent) {}
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_INNER_NOTE, note); }
    std::wstring note;
};
