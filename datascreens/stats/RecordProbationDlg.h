// The observation statistics of the point being stored: mean PDOP and STD of
// its epochs, their mean distance and height difference from a compare point,
// and the two precision graphs. Changes nothing.
#pragma once

#include "datascreens/stats/ObservationStats.h"
#include "platform/ui/ComboBox.h"
#include "receiver/screens/PrecisionGraph.h"
#include "shell/controls/ContentDialog.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

class CDataFileRecordProbationDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 323;
    static constexpr int kCompareMode = 1304;
    static constexpr int kFirstText = 1313;  // 1313..1320: label and value of each statistic
    static constexpr int kPlaneGraph = 1400;
    static constexpr int kHeightGraph = 1401;

    // The epochs are the open store's buffer; the caller keeps them alive.
    explicit CDataFileRecordProbationDlg(const EpochBuffer& epochs, CWnd* parent = nullptr);

    // Before DoModal: a compare point to start from (the navigation target);
    // without one the average of the epochs is used.
    void SetComparePoint(const ComparePoint& point) { m_initialCompare = point; }

    BOOL OnInitDialog() override;

    // Where the dialog finds the navigation target when the caller gave no compare
    // point (the main frame installs it; empty: none).
    using TargetSource = std::function<std::optional<ComparePoint>()>;
    static void SetNavigationTargetSource(TargetSource source);

    const std::optional<ComparePoint>& Compare() const { return m_compare; }
    CPrecisionGraph_Plane& PlaneGraph() { return m_planeGraph; }
    CPrecisionGraph_Height& HeightGraph() { return m_heightGraph; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void UseAutomaticComparePoint();
    void UseSpecifiedComparePoint(const ComparePoint& point);
    void OnCompareModeChanged();
    void Refresh();

    const EpochBuffer& m_epochs;
    int m_nCompareMode = 0;
    CPrecisionGraph_Plane m_planeGraph;
    CPrecisionGraph_Height m_heightGraph;
    std::array<std::wstring, 8> m_texts;
    std::optional<ComparePoint> m_initialCompare;
    std::optional<ComparePoint> m_compare;
    CComboBox m_compareCombo;
};
