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
// -1 when nothing is selected.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Save: the combo's text. Load: selects the first item starting with the value
// (case-insensitive), else puts the value in the edit part.
void DDX_CBString(CDataExchange* dx, int id, std::wstring& value);
// The same, but only an item equal to the value is selected: an empty value or
// a prefix of an item stays as typed.
void DDX_CBStringExact(CDataExchange* dx, int id, std::wstring& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Makes `control` the object of the control with `id`.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
