#include "tools/nav/ToolCompassDlg.h"

#include <cmath>

#include "platform/ui/DataExchange.h"
#include "receiver/ReceiverMessages.h"

namespace {
constexpr double kDeg = 57.29577951308402;
// The bottom of the navigation picture: the main window ends at 588, the info fields take 50.
constexpr int kContentBottom = 538;
}

void CToolCompassDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kRose, m_compass); }

BOOL CToolCompassDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Bottom left of the content area, clear of the menus, the north arrow and the scale bar.
    RECT window{};
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, kContentBottom - (window.bottom - window.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The rose takes the whole window below the caption.
    RECT client{};
    GetClientRect(&client);
    client.top += CaptionHeight();
    m_compass.MoveWindow(client, FALSE);
    m_compass.SetRotation(0);
    m_compass.SetValue(static_cast<int>(0 + 45.5));
    return TRUE;
}

int CToolCompassDlg::SpanFor(double sigma)
{
    if (sigma < 0.5) return 10;
    if (sigma < 1.0) return 20;
    if (sigma < 5.0) return 30;
    return 40;  // also a missing (NaN) precision: the longest, safest span
}

bool CToolCompassDlg::Step(const SolutionRecord& record)
{
    m_solution = record;
    if (m_solution.valid == 0 || m_solution.solutionType == 0 || !std::isfinite(m_solution.north) ||
        !std::isfinite(m_solution.east))
        return false;
    m_nSpan = SpanFor(m_solution.residualSigma);
    m_track.push_back(GraphPoint{m_solution.north, m_solution.east, m_solution.up});
    const size_t n = m_track.size(), w = static_cast<size_t>(m_nSpan);
    if (n < w || n < 2) return true;
    const GraphPoint& from = m_track[n - w];
    const GraphPoint& to = m_track.back();
    const double heading = std::atan2(to.dCoory - from.dCoory, to.dCoorx - from.dCoorx) * kDeg;
    m_compass.SetRotation(static_cast<int>(heading));
    m_compass.SetValue(heading);
    m_track.erase(m_track.begin(), m_track.begin() + static_cast<std::ptrdiff_t>(n - w + 1));
    return true;
}

bool CToolCompassDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        if (wParam) Step(*reinterpret_cast<const SolutionRecord*>(wParam));
        result = 0;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CToolCompassDlg::Close()
{
    DestroyWindow();
    if (m_onClosed) {
        // The owner may delete this object: nothing of it is touched afterwards.
        const std::function<void()> closed = std::move(m_onClosed);
        closed();
    }
}

void CToolCompassDlg::OnOK() { Close(); }
void CToolCompassDlg::OnCancel() { Close(); }
