/*
 * Shows the solution's time on one page and identifying texts on the other. The time page gives
 * its window to the correction host, then copies the host's four ready-made texts into its labels
 * on each UM_SOLUTION message. The About page fetches its texts itself, when first shown and again
 * at each activation. Both ask CorrectionHost() afresh each time and leave their texts alone when
 * it gives null.
 */
#include "receiver/screens/StateTimeAbout.h"

#include "platform/base/Text.h"
#include "platform/ui/DataExchange.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/pages/LiveSource.h"
#include "receiver/screens/CorrectionHost.h"
#include "shell/helpers/DeviceId.h"
#include "shell/helpers/LiveText.h"

namespace {
// UTC time, UTC date, local time, local date.
constexpr int kTimeIds[4] = {1089, 1087, 1090, 1088};
constexpr int kFontHeights[4] = {64, 48, 64, 48};
constexpr int kSet = 1098;
constexpr UINT kSetImage = 143, kSetDisabledImage = 172;
// Build date, receiver, module, handheld, spare line.
constexpr int kAboutIds[5] = {1048, 1285, 1286, 1287, 1288};
}  // namespace

void CStateUTCTime::DoDataExchange(CDataExchange* dx)
{
    // One index ties an id, a label and a text together, so kTimeIds, m_labels and m_texts must
    // keep the same order.
    for (size_t i = 0; i < m_labels.size(); ++i) {
        DDX_Control(dx, kTimeIds[i], m_labels[i]);
        DDX_Text(dx, kTimeIds[i], m_texts[i]);
    }
    DDX_Control(dx, kSet, m_set);
}

void CStateUTCTime::OnInitialUpdate()
{
    m_set.m_nNormalId = kSetImage;
    m_set.m_nPressedId = kSetImage;
    m_set.m_nDisabledId = kSetDisabledImage;
    m_set.m_bStretch = FALSE;
    CFormView::OnInitialUpdate();
    for (size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i].SetBold(TRUE);
        m_labels[i].SetFontHeight(kFontHeights[i]);
        m_labels[i].SetTextColor(RGB(136, 0, 0));
        m_labels[i].SetBkColor(RGB(255, 255, 255));
    }
    if (ICorrectionHost* host = CorrectionHost()) {
        // Without a host no target is set and the button keeps the state it was created with.
        host->SetSolutionTarget(GetSafeHwnd());
        m_set.EnableWindow(host->CanApplyUnitSettings());
    }
}

bool CStateUTCTime::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        if (ICorrectionHost* host = CorrectionHost()) {
            const PositionTexts& t = host->Texts();
            // The order must follow kTimeIds: UTC time, UTC date, local time, local date.
            m_texts = {t.utcTime, t.utcDate, t.localTime, t.localDate};
            UpdateData(FALSE);
        }
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

BOOL CStateUTCTime::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kSet && HIWORD(wParam) == BN_CLICKED) {
        if (ICorrectionHost* host = CorrectionHost())
            host->ApplyUnitSettings();
        // The click counts as handled even when there is no host to apply the settings.
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CStateUTCTime::OnEraseBkgnd(DC* dc)
{
    if (ILiveSource* source = LiveSource())
        source->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

void CStateAbout::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        DDX_Text(dx, kAboutIds[i], m_texts[i]);
}

void CStateAbout::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    Refresh();
}

void CStateAbout::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    if (activate)
        Refresh();
}

void CStateAbout::Refresh()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    m_texts[0] = host->BuildDate();
    m_texts[1] = MbToWide(host->ReceiverDecoder().JiFields()[0]);
    // The third and fifth lines are kept on the page but stay blank.
    m_texts[2].clear();
    m_texts[3] = GetDeviceId();
    m_texts[4].clear();
    UpdateData(FALSE);
}
