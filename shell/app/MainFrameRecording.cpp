// The frame's side of storing points: the keyboard hook and the hardware keys,
// the store command with its record dialog, the record look-over, and the
// automatic recording of a line or surface from the live fixes.
#include "shell/app/MainFrame.h"

#include "datascreens/browse/RecordUpdateDlg.h"
#include "datascreens/record/PropertyTemplateDlgs.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordTexts.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Resources.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "shell/app/AppIds.h"
#include "shell/config/ConfigDialogs.h"
#include "shell/controls/AlarmSound.h"

namespace {
constexpr DWORD kStoreKey = 56;
constexpr DWORD kLookoverKey = 57;
constexpr DWORD kCompassKey = 49;
constexpr UINT ID_RECORD_SET = 32883;

// Every key goes on to the frame and on to the focused window: the hook only listens.
LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (CMainFrame* frame = CMainFrame::Get(); frame && key)
        frame->HearKey(wParam, key->scanCode);
    return CallNextHookEx(0, code, wParam, lParam);
}

// Keys held for a window not made yet: enough for any double press, however
// long a key was held down meanwhile.
constexpr size_t kMostKeysHeld = 16;

// Whether the key just added is the second press of `scan` in a row.
bool DoublePress(const std::vector<DWORD>& keys, DWORD scan)
{
    return keys.size() >= 2 && keys[keys.size() - 2] == scan;
}
}  // namespace

void CMainFrame::InstallKeyboardHook()
{
    if (!m_keyboardHook)
        m_keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, 0, 0);
}

void CMainFrame::HearKey(WPARAM message, DWORD scanCode)
{
    std::lock_guard lock(m_keysHeldMutex);
    if (m_keysToWindow) {
        if (const HWND self = GetSafeHwnd())
            ::PostMessageW(self, UM_HWKEY, message, static_cast<LPARAM>(scanCode));
        return;
    }
    if (m_keysHeld.size() == kMostKeysHeld)
        m_keysHeld.erase(m_keysHeld.begin());
    m_keysHeld.emplace_back(message, scanCode);
}

void CMainFrame::OnHardwareKey(WPARAM message, LPARAM scanCode)
{
    if (!m_hwKeysEnabled || message != WM_KEYDOWN)
        return;
    // The list keeps the four most recent codes: emptied instead, it would lose
    // the first press of a double press that came after three other keys.
    if (m_recentKeys.size() > 3)
        m_recentKeys.erase(m_recentKeys.begin(), m_recentKeys.end() - 3);
    const auto scan = static_cast<DWORD>(scanCode);
    m_recentKeys.push_back(scan);
    if (scan == kStoreKey) {
        m_recentKeys.clear();
        OpenKeyScreen(kStoreKey);
    } else if (scan == kLookoverKey && DoublePress(m_recentKeys, kLookoverKey)) {
        m_recentKeys.clear();
        OpenKeyScreen(kLookoverKey);
    } else if (scan == kCompassKey && DoublePress(m_recentKeys, kCompassKey)) {
        m_recentKeys.clear();
        ToggleCompass();
    }
}

void CMainFrame::OpenKeyScreen(DWORD scan)
{
    // As on the handheld, a key's screen never opens over a modal dialog: it waits
    // until the dialogs are closed (the frame is enabled again) and no menu or
    // wait loop runs.
    if (!IsWindowEnabled() || ModalLoopDepth() > 0) {
        m_waitingKey = scan;
        return;
    }
    m_waitingKey = 0;
    if (scan == kStoreKey)
        StorePoint();
    else if (scan == kLookoverKey)
        ShowRecordLookover();
}

void CMainFrame::OnEnable(BOOL enable)
{
    CFrameWnd::OnEnable(enable);
    if (enable && m_waitingKey)
        PostMessage(UM_WAITING_KEY);
}

BOOL CMainFrame::StorePoint()
{
    if (m_autoRecording.Active()) {
        if (MessageBoxW(GetSafeHwnd(), LoadStringW(record_text::kStopAutoRecording), L"Warning",
                        MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            EndAutoRecording();
        return TRUE;
    }
    CDataFileRecordCorDlg dlg(*this, this);
    dlg.DoModal();
    return TRUE;
}

void CMainFrame::EndAutoRecording()
{
    m_autoRecording.Stop();
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_RECORDCOUNT, 0, -1);
    if (const CFeature* current = m_dataFile.CurrentFeature())
        if (m_hMapView && ::IsWindow(m_hMapView))
            ::SendMessageW(m_hMapView, UM_VIEWREFRESH, static_cast<WPARAM>(current->attributes.id), 2);
    // The line's end is a moment the card may take what it refused.
    m_dataFile.WriteHeldVertices();
    m_dataFile.EndCurrentFeature();
    // Epochs of a vertex left half measured belong to nothing now.
    m_dataFile.epochBuffer.Clear();
}

void CMainFrame::ShowRecordLookover()
{
    // The browser is a record screen: the keys wait until it closes.
    const bool keys = m_hwKeysEnabled;
    m_hwKeysEnabled = false;
    ShowRecordBrowser();
    m_hwKeysEnabled = keys;
}

bool CMainFrame::ChooseElementToUpdate(int32_t& id)
{
    CDataFileRecordUpdateDlg dlg(m_dataFile, m_params.m_RecordPar, this);
    if (dlg.DoModal() != IDOK || dlg.m_nElementId < 0)
        return false;
    id = dlg.m_nElementId;
    return true;
}

bool CMainFrame::EditExtProperties(CWnd* parent, std::vector<std::wstring>& values)
{
    CDataFileRecordCreatePropertyExtDlg dlg(m_project.templates, parent);
    dlg.m_values = values;
    if (dlg.DoModal() != IDOK)
        return false;
    values = dlg.m_values;
    return true;
}

void CMainFrame::SetRecordDialog(HWND dialog)
{
    m_hRecordDialog = dialog;
    m_hwKeysEnabled = dialog == 0;
}

void CMainFrame::SendSolutionToRecordDialog()
{
    if (m_hRecordDialog && ::IsWindow(m_hRecordDialog))
        ::SendMessageW(m_hRecordDialog, UM_SOLUTION, reinterpret_cast<WPARAM>(&m_solution), 4);
}

void CMainFrame::RefreshMapRecords()
{
    if (const CFeature* current = m_dataFile.CurrentFeature())
        if (m_hMapView && ::IsWindow(m_hMapView))
            ::SendMessageW(m_hMapView, UM_VIEWREFRESH, static_cast<WPARAM>(current->attributes.id), 2);
}

void CMainFrame::ConfirmAntennaHeight()
{
    AntennaPar& antenna = m_params.m_RecordPar.AntPar;
    CConfigRecordAntSetDlg dlg(this);
    dlg.m_dHgt = antenna.dHgt;
    dlg.m_nMakesureMode = antenna.nMakesureMode;
    if (dlg.DoModal() != IDOK)
        return;
    antenna.dHgt = dlg.m_dHgt;
    antenna.nMakesureMode = dlg.m_nMakesureMode;
}

bool CMainFrame::SaveTemplates(HWND owner)
{
    // A refusal keeps the templates beside their file, and the box says where.
    std::wstring reason, copy;
    if (m_project.templates.Save(m_project.strTemplateFile, &reason, &copy))
        return true;
    MessageBoxW(owner, KeptBesideText(LoadStringW(record_text::kFileNotWritten) + MessageOnLines(reason), copy), L"Warning",
                MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CMainFrame::InstallTemplateManager()
{
    SetTemplateManagerRunner([this](CWnd* parent) {
        CDataFileRecordCorPropertyManageDlg manager(parent);
        manager.m_templates = m_project.templates;
        if (manager.DoModal() != IDOK)
            return;
        m_project.templates = manager.m_templates;
        // An emptied list is written too, or the templates would come back with the project.
        SaveTemplates(parent->GetSafeHwnd());
    });
}

// Automatic recording.

void CMainFrame::StartAutoRecording(const SolutionRecord& lastStored)
{
    m_autoRecording.SetLastRecorded(lastStored);
    m_autoRecording.Start();
    m_autoWriteFailed = false;
    if (const CFeature* current = m_dataFile.CurrentFeature(); current && m_hTopView)
        ::SendMessageW(m_hTopView, UM_RECORDCOUNT, 0, static_cast<LPARAM>(m_dataFile.VerticesInFile(*current)));
}

void CMainFrame::RunAutomaticRecording() { m_autoRecording.OnFix(m_solution, m_params); }

int CMainFrame::AddEpoch(const SolutionRecord& record)
{
    EpochBuffer& epochs = m_dataFile.epochBuffer;
    return epochs.AddEpoch(record, true) ? epochs.GetSize() : -1;
}

void CMainFrame::StampStaticHeader(const std::wstring& text, double antennaHeight, int epochs)
{
    StaticWritten(m_staticFile.AppendPointTag(text, antennaHeight, epochs) != 0);
}

void CMainFrame::DrawCurrentFeature()
{
    if (m_hMapView && ::IsWindow(m_hMapView))
        ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 3);
}

int CMainFrame::StoreVertex()
{
    CFeature* current = m_dataFile.CurrentFeature();
    if (!current)
        return -1;
    CAlarmSound().Play(L"");
    if (m_dataFile.AppendCurrentFeature(true)) {
        m_autoWriteFailed = false;
        // Told to the monitoring server once the file holds it.
        RecordStored(*current);
    } else if (!m_autoWriteFailed) {
        // Said once: a box on every fix would bury the screen.
        m_autoWriteFailed = true;
        MessageBoxW(GetSafeHwnd(), LoadStringW(record_text::kStoreFailed) + m_dataFile.LastWriteError(), L"Warning",
                    MB_OK | MB_ICONEXCLAMATION);
    }
    // The status line counts what the file holds: a vertex held in memory
    // shows once the card takes it. The line's limit counts every vertex.
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_RECORDCOUNT, 0, m_dataFile.VerticesInFile(*current));
    return static_cast<int>(current->vertices.size());
}

void CMainFrame::SaveHeldVertices()
{
    const size_t held = m_dataFile.HeldVertexCount();
    if (held == 0 || m_dataFile.WriteHeldVertices())
        return;
    const std::wstring why = MessageOnLines(m_dataFile.LastWriteError());
    const std::wstring copy = m_dataFile.KeepHeldBeside();
    const std::wstring text =
        copy.empty() ? FormatW(LoadStringW(record_text::kHeldLost).c_str(), static_cast<int>(held), why.c_str())
                     : FormatW(LoadStringW(record_text::kHeldKeptBeside).c_str(), static_cast<int>(held), why.c_str(),
                               copy.c_str());
    MessageBoxW(GetSafeHwnd(), text, L"Warning", MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::RecordStored(const CFeature& feature)
{
    // Every record, whoever stored it: the store key, the record dialog or automatic recording.
    if (m_params.m_SurveillePar.bSendRecordData)
        m_live->UploadGGA(feature.GetKey());
}

void CMainFrame::RecordingStopped()
{
    SaveParameters();
    RefreshMapRecords();
    // The line's end is a moment the card may take what it refused.
    m_dataFile.WriteHeldVertices();
    m_dataFile.EndCurrentFeature();
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_RECORDCOUNT, 0, -1);
}

// Commands.

bool CMainFrame::OnRecordCommand(UINT id)
{
    switch (id) {
    case ID_DATA_SAVE: StorePoint(); return true;
    default: return false;
    }
}

bool CMainFrame::UpdateRecordCommand(CCmdUI* cmdUI)
{
    switch (cmdUI->m_nID) {
    case ID_DATA_SAVE: cmdUI->Enable(m_gpsPort.IsOpen()); return true;
    // The recording settings must not change under a running collection.
    case ID_RECORD_SET: cmdUI->Enable(!m_autoRecording.Active()); return true;
    default: return false;
    }
}
