/*
 * Lets the user pick an element from a list built from the store, then hands back its id and
 * writes the settings. FillList puts the id in column 0 and SelectedId reads it back from that
 * text, so the list keeps no pointers or store indexes. A changed selection reaches
 * OnSelectionChanged through OnNotify, which fits the inputs to a point or to another form. The
 * settings are written in OnOK alone, after its checks, so a cancel leaves them as they were.
 */
#include "datascreens/browse/RecordUpdateDlg.h"

#include "datascreens/browse/ElementTexts.h"
#include "platform/base/Format.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"

#include <cwchar>

namespace {
constexpr UINT kStrName = 183, kStrDistance = 184, kStrArea = 463;
constexpr UINT kStrAbsoluteness = 555, kStrSelectNoElement = 556;
}  // namespace

CDataFileRecordUpdateDlg::CDataFileRecordUpdateDlg(const CDataFileStore& store, RecordPar& settings, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_store(store), m_settings(settings)
{
}

CDataFileRecordUpdateDlg::~CDataFileRecordUpdateDlg()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

void CDataFileRecordUpdateDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kList, m_list);
    DDX_CBIndex(dx, kUpdateForm, m_nUpdateForm);
    DDX_CBString(dx, kNumber, m_strNumber);
    DDX_CBIndex(dx, kMode, m_nElementMode);
}

BOOL CDataFileRecordUpdateDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_images = CreateElementFormImages();
    if (m_images)
        m_list.SetImageList(m_images, LVSIL_SMALL);
    // Dragging a header changes just the display order; column 0 still holds the id for
    // SelectedId.
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
    m_list.InsertColumn(0, L"#", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, LoadStringW(kStrName), LVCFMT_LEFT, 160);
    m_list.InsertColumn(2, LoadStringW(kStrDistance), LVCFMT_RIGHT, 160);
    m_list.InsertColumn(3, LoadStringW(kStrArea), LVCFMT_RIGHT, 160);
    FillList();
    // 0 is shown as a word, which wcstol in OnOK turns back into 0; 12 makes the round trip as
    // "12".
    m_strNumber = m_settings.nNumber == 0 ? LoadStringW(kStrAbsoluteness) : FormatW(L"%d", m_settings.nNumber);
    m_nElementMode = m_settings.nElementMode;
    m_nUpdateForm = m_settings.nElementUpdateForm;
    UpdateData(FALSE);
    return TRUE;
}

void CDataFileRecordUpdateDlg::FillList()
{
    m_list.DeleteAllItems();
    m_list.SetRedraw(FALSE);
    for (int i = 0; i < m_store.GetFeatureCount(); ++i) {
        const CFeature* f = m_store.GetFeature(i);
        if (!f)
            continue;
        // Null elements are skipped, so a row number can differ from the store index. The form
        // also serves as the image index, so CreateElementFormImages has to keep its pictures in
        // the order of the form values.
        const int row = m_list.InsertItem(m_list.GetItemCount(), FormatW(L"%d", f->attributes.id), f->attributes.form);
        m_list.SetItemText(row, 1, f->attributes.name);
        m_list.SetItemText(row, 2, ElementLengthText(*f).value_or(L""));
        m_list.SetItemText(row, 3, ElementAreaText(*f).value_or(L""));
        m_list.SetItemColor(row, f->vertices.empty() ? kRecordWarningColor : kRecordNormalColor);
    }
    m_list.SetRedraw(TRUE);
}

int CDataFileRecordUpdateDlg::SelectedId() const
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return -1;
    return static_cast<int>(std::wcstol(m_list.GetItemText(row, 0).c_str(), nullptr, 10));
}

void CDataFileRecordUpdateDlg::OnSelectionChanged()
{
    // Keeps a number or mode the user has entered, since UpdateData(FALSE) below writes the
    // members back to the controls.
    UpdateData(TRUE);
    const int id = SelectedId();
    const CFeature* f = id < 0 ? nullptr : m_store.FindFeatureById(id);
    if (!f)
        return;
    const bool many = f->attributes.form != kFormPoint;
    for (int control : {kNumberLabel, kModeLabel, kNumber, kMode})
        if (CWnd* w = GetDlgItem(control))
            w->ShowWindow(many ? SW_SHOW : SW_HIDE);
    m_nUpdateForm = many ? m_settings.nElementUpdateForm : 0;
    if (CWnd* w = GetDlgItem(kUpdateForm))
        w->EnableWindow(many ? TRUE : FALSE);
    UpdateData(FALSE);
}

BOOL CDataFileRecordUpdateDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kList) && hdr->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Moving the selection can send one message for the row that loses it and one for the row
        // that gains it; when no row is selected, OnSelectionChanged returns early. A change of
        // focus alone, such as state 2 to 3, gives 2 ^ 3 = 1, which lacks the selected bit 2, and
        // is ignored.
        if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            OnSelectionChanged();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CContentDialog::OnNotify(wParam, lParam, result);
}

void CDataFileRecordUpdateDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_nElementId = SelectedId();
    if (m_nElementId < 0) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrSelectNoElement), L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The number is checked as text before it is converted, because the value from wcstol shows no
    // error: a word gives 0 and an overflow the largest long.
    if (IsNonFiniteEntry(m_strNumber)) {
        Refuse(kNumber, IDS_NUMBER_NOT_FINITE);
        return;
    }
    if (!LeadingNumberInRange(Quantity::kRecordCount, m_strNumber)) {
        Refuse(kNumber, RangeWarning(Quantity::kRecordCount));
        return;
    }
    m_settings.nElementUpdateForm = m_nUpdateForm;
    // "Absoluteness", or anything not a number, reads as 0: no limit.
    m_settings.nNumber = static_cast<int32_t>(std::wcstol(m_strNumber.c_str(), nullptr, 10));
    m_settings.nElementMode = m_nElementMode;
    EndDialog(IDOK);
}
