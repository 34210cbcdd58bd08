// Dialog data exchange: moving values between a dialog's members and its
// controls (UpdateData(FALSE) loads the controls, UpdateData(TRUE) saves them).
// A value that cannot be saved shows a message, puts the focus on the control
// and ends the exchange with failure.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <stdexcept>
#include <string>

class CWnd;

struct DataExchangeFailure : std::runtime_error {
    DataExchangeFailure() : std::runtime_error("data exchange failed") {}
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // Binding pass: only DDX_Control acts, telling which member stands for which control id.
    using Binder = std::function<void(int id, CWnd& control)>;
    CDataExchange(CWnd* dialog, Binder binder) : m_pDlgWnd(dialog), binder_(std::move(binder)) {}

    bool Binding() const { return static_cast<bool>(binder_); }
    void Bind(int id, CWnd& control) const { binder_(id, control); }
    // The control of `id` (null when missing).
    CWnd* Control(int id) const;
    // Shows `message`, focuses the control and ends the exchange.
    [[noreturn]] void Fail(int id, const std::wstring& message) const;

    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate = false;

private:
    Binder binder_;
};

void DDX_Text(CDataExchange* dx, int id, std::wstring& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// A value put into a combo box and read back with nothing chosen is the same
// value. Load selects the item of that index; save gives the selection's index,
// or -1 for an editable box with nothing selected. A drop-down list on which
// nothing is selected (the value was no item's) gives its value back unchanged.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Load selects the item equal to the value, case and all; an editable box
// shows the value as it is whatever the items, a drop-down list selects nothing
// when no item is the value. Save gives the editable box's text, or the
// selected item's; a drop-down list with nothing selected keeps the value.
void DDX_CBString(CDataExchange* dx, int id, std::wstring& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Makes `control` the object of the control with `id`.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
