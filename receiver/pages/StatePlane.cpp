/*
 * Shows the live fix as thirteen captioned texts and opens a dialog with the reference station's
 * coordinates. The page registers itself as the solution target; each UM_SOLUTION with a record
 * then copies the source's ready-made texts into m_texts, and UpdateData(FALSE) writes them to the
 * controls. The dialog takes the station's coordinates once, when it opens, and can store them in
 * the coordinate library as three points.
 */
#include "receiver/pages/StatePlane.h"

#include "platform/base/Format.h"
#include "platform/core/Clock.h"
#include "platform/ui/DataExchange.h"
#include "receiver/pages/LiveSource.h"
#include "shell/helpers/DmsText.h"
#include "shell/helpers/LiveText.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDarkRed = RGB(136, 0, 0);
constexpr COLORREF kBrightRed = RGB(255, 0, 0);

// Caption and value ids, in the order of the page's texts.
enum Field { kLat, kLon, kAlt, kStatus, kPdop, kSats, kHdop, kVdop, kNorth, kEast, kGridH, kDev, kDis };
// Indexed by Field, as are the page's three arrays: kSats is 5, so caption 1044 and value 1086. A
// new field needs a place in each, and the array sizes raised.
constexpr int kCaptionIds[13] = {1091, 1092, 1041, 1042, 1043, 1044, 1045, 1046, 1094, 1093, 1047, 1053, 1055};
constexpr int kValueIds[13] = {1037, 1038, 1039, 1040, 1085, 1086, 1049, 1050, 1048, 1051, 1052, 1054, 1056};
constexpr int kBaseButton = 1271;
constexpr int kAddToLibrary = 3;
constexpr int kBaseEdits[9] = {1272, 1273, 1274, 1275, 1276, 1277, 1278, 1279, 1280};

void Style(CColorLabel& label, COLORREF text)
{
    label.SetBold(TRUE);
    label.SetFontHeight(26);
    label.SetTextColor(text);
    label.SetBkColor(kWhite);
}

} // namespace

void CStatePlane::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        DDX_Control(dx, kCaptionIds[i], m_captions[i]);
        DDX_Control(dx, kValueIds[i], m_values[i]);
        DDX_Text(dx, kValueIds[i], m_texts[i]);
    }
    DDX_Control(dx, kBaseButton, m_base);
}

void CStatePlane::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    ILiveSource* source = LiveSource();
    if (source)
        source->SetSolutionTarget(GetSafeHwnd());
    for (size_t i = 0; i < m_values.size(); ++i) {
        Style(m_captions[i], kBlack);
        Style(m_values[i], kDarkRed);
    }
    m_base.EnableWindow(source && !source->Texts().baseDistance.empty());
}

bool CStatePlane::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        // wParam carries a pointer to the record; a null one is swallowed without a refresh.
        if (wParam)
            Refresh(*reinterpret_cast<const SolutionRecord*>(wParam));
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CStatePlane::Refresh(const SolutionRecord& record)
{
    ILiveSource* source = LiveSource();
    if (!source)
        return;
    // Only the status colour comes from the record, so the source's texts must be up to date
    // before the message is sent.
    const PositionTexts& t = source->Texts();
    m_texts[kLat] = t.latitude;
    m_texts[kLon] = t.longitude;
    m_texts[kAlt] = t.height;
    m_texts[kNorth] = t.north;
    m_texts[kEast] = t.east;
    m_texts[kGridH] = t.gridHeight;
    m_texts[kStatus] = t.status;
    m_values[kStatus].SetTextColor(record.solutionType == 0 ? kBrightRed : kDarkRed);
    m_texts[kPdop] = t.pdop;
    // Used 8 of 12 tracked gives "8/12"; with no used count the leading slash goes, leaving "12",
    // or nothing when both are empty.
    std::wstring sats = t.satsUsed + L"/" + t.satsTracked;
    if (!sats.empty() && sats[0] == L'/')
        sats.erase(0, 1);
    m_texts[kSats] = sats;
    m_texts[kHdop] = t.hdop;
    m_texts[kVdop] = t.vdop;
    m_texts[kDev] = t.residual;
    m_texts[kDis] = t.baseDistance;
    // The button that opens the dialog works only while there is a base distance.
    m_base.EnableWindow(!t.baseDistance.empty());
    UpdateData(FALSE);
}

BOOL CStatePlane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kBaseButton && HIWORD(wParam) == BN_CLICKED) {
        CStatePlaneBaseInfoDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CStatePlane::OnEraseBkgnd(DC* dc)
{
    if (ILiveSource* source = LiveSource())
        source->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

void CStatePlaneBaseInfoDlg::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        DDX_Text(dx, kBaseEdits[i], m_texts[i]);
    DDX_Control(dx, kAddToLibrary, m_add);
}

BOOL CStatePlaneBaseInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 143, 477, 444, SWP_NOZORDER);
    // Zeros stay when the station is unknown; the texts are then still empty too, and the add
    // button is disabled.
    m_values.fill(0.0);
    ILiveSource* source = LiveSource();
    double& x = m_values[0];
    // GetXYZ decides whether there is a station; the other two kinds of coordinates are asked for
    // only after it succeeds.
    if (source && source->BaseMonitor().GetXYZ(x, m_values[1], m_values[2])) {
        m_add.EnableWindow(TRUE);
        CBaseMonitor& monitor = source->BaseMonitor();
        monitor.GetBLH(m_values[3], m_values[4], m_values[5]);
        monitor.GetLocal(m_values[6], m_values[7], m_values[8]);
        // Indices 3 and 4 are angles and get their degree text below; the rest are metres.
        for (size_t i : {0u, 1u, 2u, 5u, 6u, 7u, 8u})
            m_texts[i] = FormatW(L"%.3fm", m_values[i]);
        m_texts[3] = FormatDms(m_values[3], 0, 6);
        m_texts[4] = FormatDms(m_values[4], 0, 6);
    } else {
        m_add.EnableWindow(FALSE);
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CStatePlaneBaseInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kAddToLibrary && HIWORD(wParam) == BN_CLICKED) {
        AddToLibrary();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Saves the values taken when the dialog opened, not a fresh reading, so the points match the
// display even if the monitor has moved on. Lengths are stored with four decimals where the dialog
// shows three.
void CStatePlaneBaseInfoDlg::AddToLibrary()
{
    ILiveSource* source = LiveSource();
    if (!source)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // One time stamp for the three points, so that they can be recognised as one set.
    const std::wstring code = FormatW(L"Get Base %d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                                      now.wHour, now.wMinute, now.wSecond);
    auto point = [&](int kind, std::wstring a, std::wstring b, std::wstring c) {
        CorLibPoint p;
        p.nCoordKind = kind;
        p.nSource = kSourceControl;
        p.strName = L"Base";
        p.strNorthOrLat = std::move(a);
        p.strEastOrLon = std::move(b);
        p.strHeight = std::move(c);
        p.strCode = code;
        return p;
    };
    const CorLibPoint points[3] = {
        point(kCorLibXYZ, FormatW(L"%.4f", m_values[0]), FormatW(L"%.4f", m_values[1]), FormatW(L"%.4f", m_values[2])),
        point(kCorLibGeodetic, FormatDms(m_values[3], 0, 6), FormatDms(m_values[4], 0, 6),
              FormatW(L"%.4f", m_values[5])),
        point(kCorLibPlane, FormatW(L"%.4f", m_values[6]), FormatW(L"%.4f", m_values[7]), FormatW(L"%.4f", m_values[8])),
    };
    const std::wstring failed = LiveString(397, L"Error to Save to Coordinate Library!");
    bool last = false;
    // Every point is tried even after a failure. A failed first or second point is reported here,
    // the third by the message after the loop, so each failure gives one warning.
    for (int i = 0; i < 3; ++i) {
        last = source->AppendToCoordinateLibrary(points[i]);
        if (!last && i < 2)
            MessageBoxW(GetSafeHwnd(), failed.c_str(), L"Warning", MB_OK | MB_ICONEXCLAMATION);
    }
    if (last)
        MessageBoxW(GetSafeHwnd(), LiveString(483, L"Base Coordinate Save Finished!").c_str(), L"", MB_OK);
    else
        MessageBoxW(GetSafeHwnd(), failed.c_str(), L"Warning", MB_OK | MB_ICONEXCLAMATION);
}
