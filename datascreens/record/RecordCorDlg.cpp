/*
 * Measures one point from live solutions and writes the result to the data file. OnInitDialog
 * registers the window with the host, which then delivers fixes as UM_SOLUTION; OnMessage passes
 * them to OnSolution, which fills the store's shared epochBuffer until it has enough epochs. OnOK
 * averages that buffer and picks a store path by m_nAction, and the paths meet in AppendVertex,
 * where write errors are reported. Choosing a collecting form afterwards clears the buffer and
 * starts the measurement again. Closing takes the window off the host before the dialog ends.
 */
#include "datascreens/record/RecordCorDlg.h"

#include "datascreens/record/RecordCreateDlg.h"
#include "datascreens/record/RecordTexts.h"
#include "datascreens/stats/RecordProbationDlg.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/ui/DataExchange.h"
#include "receiver/ReceiverMessages.h"
#include "shell/helpers/DmsText.h"
#include "shell/helpers/PointName.h"

using namespace record_text;

namespace {
// Form 1 is smoothing over nSmoothTimes epochs; any other form takes a single epoch.
int PlannedEpochs(const RecordPar& p) { return p.nRecordForm == 1 ? p.nSmoothTimes : 1; }

void Warn(CWnd* owner, const std::wstring& text)
{
    MessageBoxW(owner->GetSafeHwnd(), text, L"Warning", MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// The host is kept by reference and is still used in the destructor, so it must outlive the
// dialog.
CDataFileRecordCorDlg::CDataFileRecordCorDlg(IRecordHost& host, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_host(host)
{
}

CDataFileRecordCorDlg::~CDataFileRecordCorDlg()
{
    // However the dialog ends, the frame must stop sending it fixes.
    if (m_registered)
        m_host.SetRecordDialog(0);
}

// The exchange covers the action combo as well as the result texts. Code that writes the screen
// later therefore has to read it first, or it would undo the user's choice of action.
void CDataFileRecordCorDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kAction, m_actionCombo);
    DDX_CBIndex(dx, kAction, m_nAction);
    DDX_Control(dx, kRecordForm, m_recordFormCombo);
    DDX_CBIndex(dx, kRecordForm, m_nRecordForm);
    DDX_Text(dx, kNorth, m_strNorth);
    DDX_Text(dx, kEast, m_strEast);
    DDX_Text(dx, kHeight, m_strHeight);
    DDX_Text(dx, kStd, m_strStd);
    DDX_Text(dx, kDate, m_strDate);
    DDX_Text(dx, kState, m_strState);
}

BOOL CDataFileRecordCorDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_host.SetRecordDialog(GetSafeHwnd());
    m_registered = true;
    m_nAction = 0;
    CDataFileStore& store = m_host.DataFile();
    // An element still being collected gets an entry of its own, which is preselected. OnOK takes
    // 0 as new, 1 as update and anything else as the next vertex, so this entry has to come after
    // two existing ones: as the third it has index 2.
    if (const CFeature* current = store.CurrentFeature()) {
        m_actionCombo.AddString(LoadStringW(kAddTo) + current->attributes.name.Wide());
        m_nAction = m_actionCombo.GetCount() - 1;
    }
    // Epochs left from an earlier point would otherwise enter this point's average. Clearing comes
    // before FillCollectingForm, which shows the buffer's size.
    store.epochBuffer.Clear();
    FillCollectingForm();
    m_nRecordForm = 0;
    // While epochs are collected the combo merely displays progress, so it is locked; OnSolution
    // unlocks it when the point is complete.
    m_recordFormCombo.EnableWindow(FALSE);
    if (CWnd* lookover = GetDlgItem(kLookover))
        lookover->EnableWindow(FALSE);
    m_strState = LoadStringW(kCollecting);
    UpdateData(FALSE);
    return TRUE;
}

// Replaces the combo's content with one line for the running collection. In smoothing form it
// carries the progress, ending in "3/10" after three of ten epochs.
void CDataFileRecordCorDlg::FillCollectingForm()
{
    const RecordPar& p = m_host.Parameters().m_RecordPar;
    m_recordFormCombo.ResetContent();
    if (p.nRecordForm != 1)
        m_recordFormCombo.AddString(LoadStringW(kSoon));
    else
        m_recordFormCombo.AddString(FormatW(L"%s %d/%d", LoadStringW(kSmooth).c_str(),
                                            m_host.DataFile().epochBuffer.GetSize(), p.nSmoothTimes));
}

// Fills the member strings only; the caller must follow with UpdateData(FALSE). Date and time
// parts are not padded, so 9:05:03.2 reads "9:5:3.20".
void CDataFileRecordCorDlg::ShowSolution(const SolutionRecord& r)
{
    m_strNorth = FormatW(L"%.3fm", r.north);
    m_strEast = FormatW(L"%.3fm", r.east);
    m_strHeight = FormatW(L"%.3fm", r.up);
    m_strStd = FormatW(L"%.3f", static_cast<double>(r.residualSigma));
    m_strDate = FormatW(L"%d/%d/%d %d:%d:%.2f", r.localYear, r.localMonth, r.localDay, r.localHour, r.localMinute,
                        r.localSecond);
}

bool CDataFileRecordCorDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        // The message carries a pointer to the record in wParam. A null pointer is skipped, but
        // the message still counts as handled.
        if (const auto* record = reinterpret_cast<const SolutionRecord*>(wParam))
            OnSolution(*record);
        result = 0;
        return true;
    }
    return CContentDialog::OnMessage(msg, wParam, lParam, result);
}

void CDataFileRecordCorDlg::OnSolution(const SolutionRecord& record)
{
    EpochBuffer& epochs = m_host.DataFile().epochBuffer;
    // A complete point takes no more fixes, so the average on screen and the one OnOK computes
    // come from the same epochs.
    if (epochs.HasEnoughEpochs())
        return;
    m_lastSolution = record;
    if (record.valid == 0)
        return;
    // Picks up the user's current choice of action, which the UpdateData(FALSE) calls below would
    // otherwise reset with each fix.
    UpdateData(TRUE);
    const RecordPar& p = m_host.Parameters().m_RecordPar;
    // A refused epoch leaves the last accepted values on screen. The record condition is checked
    // again to get the reason as text; if that check passes, the state line stays as it was.
    if (!epochs.AddEpoch(record, true)) {
        std::wstring reason;
        if (!CheckRecordCondition(record, p, reason)) {
            m_strState = LoadStringW(kPause) + reason;
            UpdateData(FALSE);
        }
        return;
    }
    // The tag is written with the first epoch, not with each one. Its name is GPS week and whole
    // seconds: week 2300 and 345600.4 s give "2300_345600".
    if (epochs.IsFirstEpoch())
        m_host.StaticFile().AppendPointTag(FormatW(L"%d_%.0f", record.gpsWeek, record.gpsSeconds), p.AntPar.dHgt,
                                           PlannedEpochs(p));
    CWnd* lookover = GetDlgItem(kLookover);
    if (epochs.HasEnoughEpochs()) {
        m_recordFormCombo.EnableWindow(TRUE);
        if (lookover)
            lookover->EnableWindow(TRUE);
        // The progress line gives way to the two ways of measuring again. Their order matters:
        // OnRecordFormChanged stores the chosen index as nRecordForm, so smoothing must stay at
        // index 1.
        m_recordFormCombo.ResetContent();
        m_recordFormCombo.AddString(LoadStringW(kSoonRecollect));
        m_recordFormCombo.AddString(LoadStringW(kSmoothRecollect));
        m_nRecordForm = p.nRecordForm;
        // From here the screen shows the average instead of the latest fix.
        SolutionRecord average;
        if (epochs.AverageSolution(average))
            ShowSolution(average);
        m_strState = LoadStringW(kCollectFinish);
    } else {
        // Rebuilt after each accepted epoch to advance the counter. The combo then has one entry,
        // so its index goes back to 0 whatever form is set.
        FillCollectingForm();
        m_nRecordForm = 0;
        m_recordFormCombo.EnableWindow(FALSE);
        if (lookover)
            lookover->EnableWindow(FALSE);
        ShowSolution(m_lastSolution);
        m_strState = LoadStringW(kCollecting);
    }
    UpdateData(FALSE);
}

// Starts the point again in the chosen form. Emptying the buffer lets OnSolution accept fixes once
// more, and the next accepted one locks the combo again. The parameter is changed at once and
// stays changed in memory after Cancel; saving happens in OnOK.
void CDataFileRecordCorDlg::OnRecordFormChanged()
{
    UpdateData(TRUE);
    m_host.Parameters().m_RecordPar.nRecordForm = m_nRecordForm;
    m_host.DataFile().epochBuffer.Clear();
}

BOOL CDataFileRecordCorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kRecordForm && code == CBN_SELCHANGE) {
        OnRecordFormChanged();
        return TRUE;
    }
    if (id == kLookover && code == BN_CLICKED) {
        // The button is enabled once the point is complete. OnSolution then adds nothing, so the
        // epochs do not change while the statistics are open.
        CDataFileRecordProbationDlg statistics(m_host.DataFile().epochBuffer, this);
        statistics.DoModal();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

// Returns whether the file holds the vertex, not whether the vertex exists. The append flag goes
// to the store unchanged; StoreUpdate is the one caller that may pass false.
bool CDataFileRecordCorDlg::AppendVertex(bool append)
{
    CDataFileStore& store = m_host.DataFile();
    const bool written = store.AppendCurrentFeature(append);
    if (!written) {
        // The vertex stays in memory; the surveyor must know the file lacks it.
        // The monitoring server hears nothing of a record the file does not hold.
        Warn(this, LoadStringW(kStoreFailed) + store.LastWriteError());
        return false;
    }
    if (const CFeature* stored = store.CurrentFeature())
        m_host.RecordStored(*stored);
    // A warning comes with a successful write, so it is shown but the result stays true.
    if (!store.LastWriteWarning().empty())
        Warn(this, store.LastWriteWarning());
    return true;
}

// nAddToCorLibType selects the entries: 1 plane, 2 geodetic, 3 both, any other value none. Type 3
// makes two entries with the same name and code, and a failure of the first does not hold back the
// second.
void CDataFileRecordCorDlg::AddToCoordinateLibrary(const FeatureAttributes& a, const SolutionRecord& average)
{
    const int type = m_host.Parameters().m_RecordPar.nAddToCorLibType;
    auto append = [&](CorLibPoint point) {
        point.strName = a.name;
        point.strCode = a.remark;
        point.nSource = kSourceSurvey;
        if (!m_host.AppendToCoordinateLibrary(point)) {
            const std::wstring why = m_host.CoordinateLibraryError();
            MessageBoxW(GetSafeHwnd(), LoadStringW(kCorLibFailed) + (why.empty() ? L"" : L"\r\n" + MessageOnLines(why)),
                        L"Warning", MB_OK | MB_ICONEXCLAMATION);
        }
    };
    if (type == 1 || type == 3) {
        CorLibPoint plane;
        plane.nCoordKind = kCorLibPlane;
        plane.strNorthOrLat = FormatW(L"%.3f", average.north);
        plane.strEastOrLon = FormatW(L"%.3f", average.east);
        plane.strHeight = FormatW(L"%.3f", average.up);
        append(plane);
    }
    if (type == 2 || type == 3) {
        CorLibPoint geodetic;
        geodetic.nCoordKind = kCorLibGeodetic;
        geodetic.strNorthOrLat = FormatDms(average.latitude, 0, 8);
        geodetic.strEastOrLon = FormatDms(average.longitude, 0, 8);
        // The geodetic entry takes the solution's height field, while the plane entry above uses
        // up, the value shown in the dialog.
        geodetic.strHeight = FormatW(L"%.3f", average.height);
        append(geodetic);
    }
}

bool CDataFileRecordCorDlg::StoreNew(const SolutionRecord& average)
{
    CDataFileRecordCreateDlg create(m_host, this);
    // Cancelling the create dialog still returns true, so OnOK goes on to close the record dialog
    // with nothing stored.
    if (create.DoModal() != IDOK)
        return true;
    RecordPar& p = m_host.Parameters().m_RecordPar;
    FeatureAttributes a;
    a.name = create.m_strName;
    a.remark = create.m_strProperty;
    a.form = create.m_nForm;
    // The confirmation runs before the height is read. p refers to the live parameters, so a
    // height changed there is the one stored with the element.
    if (p.AntPar.nMakesureMode == 1)
        m_host.ConfirmAntennaHeight();
    a.antennaHeight = p.AntPar.dHgt;
    if (p.nUseExtProperty == 1) {
        CDataFileRecordCreatePropertyExtDlg ext(m_host.ExtTemplates(), this);
        // The dialog starts from the values of the previous element. Cancelling it does not stop
        // the recording; the element is then created without extended properties.
        ext.m_values = m_host.LastExtValues();
        if (ext.DoModal() == IDOK) {
            std::vector<std::wstring>& last = m_host.LastExtValues();
            last = ext.m_values;
            a.extProperties = ext.m_values;
            // The next element proposes the next number.
            if (!last.empty() && !last.front().empty())
                last.front() = NextPointName(last.front());
        }
    }
    CDataFileStore& store = m_host.DataFile();
    if (!store.CreateFeature(a, m_host.MapDisplay())) {
        // Nothing stored: the epochs stay so that the surveyor can try again or cancel.
        Warn(this, LoadStringW(kCreateFailed));
        return false;
    }
    // The outcome is kept because it decides below whether the point may go to the coordinate
    // library.
    const bool stored = AppendVertex(true);
    // The proposals advance even after a failed write, since an element with this name already
    // exists in memory.
    p.strName = NextPointName(a.name);
    p.strRemark = NextPointName(a.remark);
    // A point is complete with one vertex and is ended at once. Other forms stay current, so the
    // next run of this dialog offers to add to them, and in element modes 1 and 2 automatic
    // recording carries on from this average.
    if (a.form == kFormPoint) {
        m_host.RefreshMapRecords();
        store.EndCurrentFeature();
        // The library copies points of the data file: none the file does not hold.
        if (stored)
            AddToCoordinateLibrary(a, average);
    } else if (p.nElementMode == 1 || p.nElementMode == 2) {
        m_host.StartAutoRecording(average);
    }
    return true;
}

// Returns nothing, so OnOK closes the dialog after each outcome, including a cancelled choice or
// an id that is not found.
void CDataFileRecordCorDlg::StoreUpdate(const SolutionRecord& average)
{
    int32_t id = 0;
    if (!m_host.ChooseElementToUpdate(id))
        return;
    CDataFileStore& store = m_host.DataFile();
    CFeature* found = store.FindFeatureById(id);
    if (!found) {
        Warn(this, LoadStringW(kUpdateNotFound));
        return;
    }
    // The element collected so far is refreshed on the map and ended before the chosen one takes
    // its place as current.
    m_host.RefreshMapRecords();
    store.EndCurrentFeature();
    store.SetCurrentFeature(found);
    // The result is not needed here, because AppendVertex has already told the user about a
    // failure.
    AppendVertex(m_host.Parameters().m_RecordPar.nElementUpdateForm == 1);
    const int mode = m_host.Parameters().m_RecordPar.nElementMode;
    if (found->attributes.form == kFormPoint) {
        // A point is never left current: automatic collection must not add to it.
        m_host.RefreshMapRecords();
        store.EndCurrentFeature();
    } else if (mode == 1 || mode == 2) {
        m_host.StartAutoRecording(average);
    }
}

void CDataFileRecordCorDlg::OnOK()
{
    UpdateData(TRUE);
    SolutionRecord average;
    // Without an average there is nothing to store, and the dialog stays open.
    if (!m_host.DataFile().epochBuffer.AverageSolution(average))
        return;
    // Set before any store path runs, so that code reached from there finds this point's result
    // and not an earlier one.
    m_host.SolutionToStore() = average;
    if (m_nAction == 0) {
        // False means the element could not be created: the dialog stays open with its epochs, and
        // the parameters are not saved.
        if (!StoreNew(average))
            return;
    } else if (m_nAction == 1) {
        StoreUpdate(average);
    } else {
        AppendVertex(true);
    }
    // Comes after the store paths, so the advanced name and remark from StoreNew are saved too.
    m_host.SaveParameters();
    Close(IDOK);
}

void CDataFileRecordCorDlg::OnCancel() { Close(IDCANCEL); }

// Shared by OK and Cancel. The host is told first, so no fix is sent to a dialog that is ending,
// and clearing m_registered keeps the destructor from doing it a second time.
void CDataFileRecordCorDlg::Close(int result)
{
    if (m_registered) {
        m_host.SetRecordDialog(0);
        m_registered = false;
    }
    EndDialog(result);
}
