// The dialogs that edit one block of a coordinate system each: seven
// parameters, plane four parameters, vertical adjustment, height fitting,
// single-point correction and projection. The caller sets the public values,
// runs the dialog and reads them back after IDOK; Cancel leaves them alone.
#pragma once

#include "shell/controls/ContentDialog.h"
#include "shell/helpers/ValueRange.h"

#include <string>
#include <vector>

// What the family shares: one edit per value, shown in its own unit and
// format, an optional "Used" box for the block's flag, and an editable flag
// the caller clears to show solved values without letting them change.
class CCorSysParDlg : public CContentDialog {
public:
    // 1 from the constructor; 0 shows every control disabled and OK returns the values given.
    int m_bEditable = 1;
    // The block's flag (for height fitting: its mode), bound to "Used".
    int m_nUsed = 0;

    BOOL OnInitDialog() override;

protected:
    struct Field {
        int id;
        double* value;
        const wchar_t* format;
        double (*show)(double);   // stored unit to shown unit
        double (*store)(double);  // back
        Quantity quantity;        // the range a typed value must lie in, in the shown unit
    };
    CCorSysParDlg(UINT templateId, CWnd* parent, bool hasUsedBox);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    // Enables the edits as the flag and the editable flag say.
    virtual void EnableFields();
    // Checks of the shown texts before anything is stored; false keeps the dialog open.
    virtual bool Accept() { return true; }
    // The text of a field as it will be stored.
    double Parsed(size_t field) const;
    size_t FieldOf(int id) const;
    // The scale edit must hold a number above 0 (a value left as shown passes when it is one).
    bool PositiveScale(int id, double stored);

    std::vector<Field> m_fields;
    std::vector<std::wstring> m_texts;
    std::vector<std::wstring> m_shown;  // as they were put in the edits
    int m_check = 0;
    bool m_hasUsedBox;
};

class CConfigCorSysSevenParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 180;
    explicit CConfigCorSysSevenParDlg(CWnd* parent = nullptr);
    double m_dx = 0, m_dy = 0, m_dz = 0;
    double m_rx = 0, m_ry = 0, m_rz = 0;  // radians
    double m_scale = 0;                   // plain ratio
};

class CConfigCorSysPlanParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 181;
    explicit CConfigCorSysPlanParDlg(CWnd* parent = nullptr);
    double m_dx = 0, m_dy = 0;
    double m_rotation = 0;  // radians
    double m_scale = 0;
    double m_originX = 0, m_originY = 0;

protected:
    bool Accept() override;
};

class CConfigCorSysVerParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 182;
    explicit CConfigCorSysVerParDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    int m_nMode = 0;  // carried through unchanged
    double m_northSlope = 0, m_eastSlope = 0, m_add = 0, m_originN = 0, m_originE = 0;
};

class CConfigCorSysNiheParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 183;
    explicit CConfigCorSysNiheParDlg(CWnd* parent = nullptr);
    double m_a[6]{};
    double m_n0 = 0, m_e0 = 0;
};

class CConfigCorSysCorrectParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 185;
    explicit CConfigCorSysCorrectParDlg(CWnd* parent = nullptr);
    double m_north = 0, m_east = 0, m_height = 0;
};

class CCOnfigCorSysProjectParDlg : public CCorSysParDlg {
public:
    static constexpr UINT kTemplate = 186;
    explicit CCOnfigCorSysProjectParDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    int m_nKind = 0;
    double m_center = 0;  // decimal degrees
    double m_falseNorthing = 0, m_falseEasting = 500000;
    double m_scale = 1;
    double m_longitude = 0;  // carried
    double m_height = 0;
    double m_originLat = 0;  // decimal degrees

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void EnableFields() override;
    bool Accept() override;

private:
    // Gauss-Kruger and UTM measure from the equator: while one of them is
    // chosen the origin latitude shows 0 and the text of the other kinds is
    // held here, to come back when one of them is chosen again.
    std::wstring m_heldOriginText;
    bool m_showingEquator = false;
};
