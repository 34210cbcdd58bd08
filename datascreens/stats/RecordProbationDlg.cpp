/*
 * Shows how the epochs of a point scatter around a compare point, as four figures and two graphs.
 * The compare point is chosen on opening or through the combo, and one of the two Use... methods
 * stores it in m_compare and renames the combo's second entry. Refresh then computes everything
 * anew from m_epochs and m_compare, so it has to follow a change of the compare point.
 */
#include "datascreens/stats/RecordProbationDlg.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/UiDefs.h"
#include "tools/ToolCorLibDlg.h"

namespace {
constexpr UINT kStrSpecify = 573;
constexpr UINT kStrAvgDh = 574;
constexpr UINT kStrAvgDistance = 575;
constexpr UINT kStrAvgStd = 576;
constexpr UINT kStrAvgPdop = 577;

// One source serves every instance of the dialog. As a local static it is built on first use, so
// it exists whenever it is installed or read.
CDataFileRecordProbationDlg::TargetSource& NavigationTarget()
{
    static CDataFileRecordProbationDlg::TargetSource source;
    return source;
}
} // namespace

void CDataFileRecordProbationDlg::SetNavigationTargetSource(TargetSource source)
{
    NavigationTarget() = std::move(source);
}

CDataFileRecordProbationDlg::CDataFileRecordProbationDlg(const EpochBuffer& epochs, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_epochs(epochs)
{
}

void CDataFileRecordProbationDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kCompareMode, m_compareCombo);
    DDX_CBIndex(dx, kCompareMode, m_nCompareMode);
    // Even places hold labels and odd places values: m_texts[2] goes to control 1315 and its value
    // in m_texts[3] to 1316.
    for (int i = 0; i < 8; ++i)
        DDX_Text(dx, kFirstText + i, m_texts[static_cast<size_t>(i)]);
}

BOOL CDataFileRecordProbationDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    RECT c{};
    GetClientRect(&c);
    // The template's controls sit below the caption band; so do the graphs.
    c.top += CaptionHeight();
    // A margin keeps the outer range circle off the graph's edges.
    m_planeGraph.SetMargin(2);
    m_planeGraph.Create(WS_CHILD | WS_VISIBLE, RECT{c.left, c.top + 38, c.right - 125, c.bottom - 105}, this, kPlaneGraph);
    m_heightGraph.Create(WS_CHILD | WS_VISIBLE, RECT{c.left, c.bottom - 105, c.right - 125, c.bottom}, this,
                         kHeightGraph);
    // A point given by the caller wins over the navigation target. The source may also return
    // none, and then the average is used.
    if (!m_initialCompare && NavigationTarget())
        m_initialCompare = NavigationTarget()();
    if (m_initialCompare) {
        m_nCompareMode = 1;
        UseSpecifiedComparePoint(*m_initialCompare);
    } else {
        UseAutomaticComparePoint();
    }
    Refresh();
    return TRUE;
}

void CDataFileRecordProbationDlg::UseAutomaticComparePoint()
{
    std::optional<ComparePoint> average = AutomaticComparePoint(m_epochs);
    if (!average)
        return;
    m_compare = average;
    // Entry 1 goes back to the plain word, as the point it may have named is no longer in use.
    m_compareCombo.DeleteString(1);
    m_compareCombo.InsertString(1, LoadStringW(kStrSpecify));
}

void CDataFileRecordProbationDlg::UseSpecifiedComparePoint(const ComparePoint& point)
{
    m_compare = point;
    // Delete and insert keep the entry at index 1, which m_nCompareMode refers to. The deleted
    // entry may have been the selected one; the UpdateData in Refresh selects it again.
    m_compareCombo.DeleteString(1);
    m_compareCombo.InsertString(1, FormatW(L"%s-%s", LoadStringW(kStrSpecify).c_str(), point.name.c_str()));
}

void CDataFileRecordProbationDlg::Refresh()
{
    m_planeGraph.Reset();
    m_heightGraph.Reset();
    const ObservationStats s = ComputeObservationStats(m_epochs, m_compare);
    m_texts[0] = LoadStringW(kStrAvgPdop);
    if (s.meanPdop)
        m_texts[1] = FormatW(L"%.2f", *s.meanPdop);
    m_texts[2] = LoadStringW(kStrAvgStd);
    if (s.meanStd)
        m_texts[3] = FormatW(L"%.2f", *s.meanStd);
    m_texts[4] = LoadStringW(kStrAvgDistance);
    m_texts[5].clear();
    m_texts[6] = LoadStringW(kStrAvgDh);
    m_texts[7].clear();
    // The offsets and both means are filled together, so this one test covers meanAbsDh too.
    if (s.meanDistance) {
        for (size_t i = 0; i < s.dNorth.size(); ++i) {
            m_planeGraph.AddPoint(s.dNorth[i], s.dEast[i]);
            m_heightGraph.AddValue(s.dHeight[i]);
        }
        m_texts[5] = FormatW(L"%.2fm", *s.meanDistance);
        m_texts[7] = FormatW(L"%.2fm", *s.meanAbsDh);
    }
    // The ranges are computed after the last value is added and before the graphs repaint.
    m_planeGraph.ComputeRange();
    m_heightGraph.ComputeRange();
    m_planeGraph.Invalidate(FALSE);
    m_heightGraph.Invalidate(FALSE);
    UpdateData(FALSE);
}

void CDataFileRecordProbationDlg::OnCompareModeChanged()
{
    const int previous = m_nCompareMode;
    UpdateData(TRUE);
    if (m_nCompareMode == 0) {
        UseAutomaticComparePoint();
        Refresh();
        return;
    }
    CToolCoordinateLibDlg picker(this);
    picker.SetSelectMode(1, 0, 0);
    // Closing with OK but nothing picked counts as a cancel.
    if (picker.DoModal() != IDOK || !picker.m_bPicked) {
        // The shown mode keeps naming the compare point in use.
        m_nCompareMode = previous;
        UpdateData(FALSE);
        return;
    }
    const StakeTarget target = CorLibPointToTarget(picker.m_picked);
    UseSpecifiedComparePoint(ComparePoint{target.name, target.north, target.east, target.height});
    Refresh();
}

BOOL CDataFileRecordProbationDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCompareMode && HIWORD(wParam) == CBN_SELCHANGE) {
        OnCompareModeChanged();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}
