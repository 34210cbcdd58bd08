// The three calculator pages (line intersection, offset from a line, polar
// point). They collect and show; the arithmetic is SurveyCalc's. Points are
// typed or fetched with the coordinate-library picker; results go to the
// library or to a coordinate file.
#pragma once

#include "datastore/CorLib.h"
#include "platform/ui/View.h"
#include "shell/helpers/ValueRange.h"

#include <optional>
#include <string>
#include <vector>

// "title 2025-12-12 08:40:00" in local time: the code of a calculated point.
std::wstring LocalStamp(const wchar_t* title);
// The file dialog in save mode; empty when cancelled.
std::wstring ChooseSaveFile(CWnd* parent, const wchar_t* pattern, const wchar_t* ext);

// Opens a menu at a button of `owner`: its top-left corner at the button's
// bottom-left (below), or its bottom-left corner there, one pixel up.
void PopUpMenuAtButton(CWnd* owner, UINT menuId, int buttonId, bool below);
// The point picker offering the given kinds; false when nothing was picked.
bool PickLibraryPoint(int plane, int geodetic, int geocentric, CorLibPoint& picked);

// One typed field of a calculator, named as the page labels it: its group
// ("Start 1") and axis ("N"), or the group alone ("Offset Dis.").
struct CalcField {
    int id = 0;
    UINT group = 0;
    const wchar_t* axis = nullptr;
    Quantity quantity = Quantity::kGridCoordinate;
    bool dms = false;  // a packed ddd.mmss angle
};

class CToolCalcPage : public CFormView {
public:
    using CFormView::CFormView;

protected:
    BOOL OnEraseBkgnd(DC* dc) override;

    std::wstring Text(int id) const;
    void SetText(int id, const std::wstring& text);
    // A typed number; else a "Warning" box and the focus left on the field.
    bool ReadNumber(int id, UINT badText, double& value);
    // The same, and within the kind's range (else the range is the warning).
    bool ReadNumber(int id, UINT badText, Quantity q, double& value);
    // A field the calculators read by its leading number: false, with the range
    // as the warning, when that number lies outside the kind's range.
    bool InRangeOrRefuse(int id, Quantity q);
    // The field's whole text as one number within its range (an empty field is
    // `empty` when given); else the field is refused with a warning that names
    // it and says why (not a number, too big, out of range, not an angle), and
    // the result is cleared.
    bool ReadField(const CalcField& field, std::optional<double> empty, double& value);
    std::wstring FieldName(const CalcField& field) const;
    bool Refuse(int id, UINT text);
    bool Refuse(int id, const std::wstring& text);
    void Warn(UINT text);
    void Warn(const std::wstring& text);
    // No result for these inputs: the result goes and the page says why.
    void NoResult(const std::wstring& why);
    // The fields a result is computed from and the fields that show it: a
    // change of any input takes the result away, so it never stands beside
    // inputs it was not computed from.
    void SetResultFields(std::vector<int> inputs, std::vector<int> results);
    // True when the command was an input's change (the result is then cleared).
    bool TakeInputChange(WPARAM wParam);
    void ClearResult();
    // Fills a group from the point picker (plane points only).
    void FetchPoint(int nameId, int northId, int eastId, int heightId = 0);
    // Opens the save menu with its bottom-left corner at the button's.
    void OpenSaveMenu(UINT menuId, int buttonId);
    // Takes the result texts into m_result and opens the save menu; nothing
    // happens without a result.
    void OfferSave(UINT menuId, const wchar_t* codeTitle, int nameId, int northId, int eastId, const std::wstring& height);
    void SaveToLibrary();
    void SaveToFile();

    CorLibPoint m_result;

private:
    std::vector<int> m_inputs;
    std::vector<int> m_results;
};

class CToolCalMeet : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 197;
    // Name, north, east and Find of start 1, end 1, start 2, end 2.
    static constexpr int kPoints[4][4] = {{1237, 1239, 1240, 1238}, {1241, 1243, 1244, 1242}, {1245, 1247, 1248, 1246}, {1213, 1249, 1250, 1223}};
    static constexpr int kResultName = 1216;
    static constexpr int kResultNorth = 1214;
    static constexpr int kResultEast = 1215;
    static constexpr int kCal = 1218;
    static constexpr int kSave = 1096;
    static constexpr UINT kSaveMenu = 312;
    static constexpr UINT kSaveToLibrary = 32961;
    static constexpr UINT kSaveToFile = 32962;

    CToolCalMeet() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Calculate();
};

class CToolCalOffsetAngle : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 196;
    // Name, north, east and Find of the start, end and offset point.
    static constexpr int kPoints[3][4] = {{1251, 1252, 1253, 1254}, {1255, 1256, 1257, 1221}, {1208, 1206, 1207, 1222}};
    static constexpr int kAngle = 1211;
    static constexpr int kDistance = 1212;
    static constexpr int kCal = 1218;
    static constexpr int kSave = 1096;

    CToolCalOffsetAngle() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Calculate();
    void SaveReport();
};

class CToolCalOffsetPoint : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 195;
    static constexpr int kName = 1258;
    static constexpr int kFind = 1236;
    static constexpr int kNorth = 1259;
    static constexpr int kEast = 1260;
    static constexpr int kHeight = 1140;
    static constexpr int kAngle = 1211;
    static constexpr int kDistance = 1212;
    static constexpr int kResultName = 1216;
    static constexpr int kResultNorth = 1214;
    static constexpr int kResultEast = 1215;
    static constexpr int kResultHeight = 1138;
    static constexpr int kCal = 1218;
    static constexpr int kSave = 1096;
    static constexpr UINT kSaveMenu = 313;
    static constexpr UINT kSaveToLibrary = 32963;
    static constexpr UINT kSaveToFile = 32964;

    CToolCalOffsetPoint() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Calculate();
};

// Makes views 62, 63 and 64 creatable by class name.
void RegisterToolViews();
