/*
 * Gathers what a new element needs: its form, name and property text in one dialog, the values of
 * its extended properties in a second, and a single such value in a third. The create dialog takes
 * its defaults from the host's parameters and puts number, mode and library choice back there on
 * an accepted OK, while name, property text and form stay in members for the caller. The value
 * dialog is opened from a list row and its text returns to that row; the list becomes m_values on
 * OK. Members and controls agree only after UpdateData, so its calls must keep their order.
 */
#include "datascreens/record/RecordCreateDlg.h"

#include "datascreens/record/PropertyTemplateDlgs.h"
#include "datascreens/record/RecordTexts.h"
#include "datastore/TextHygiene.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"

#include <cwchar>

using namespace record_text;

namespace {
constexpr UINT kFormImages = 170;
constexpr int kEditItem = 0;  // "Edit..." leads the property combo

// The focus moves after the box has closed, so the user can type straight into the refused field.
// A dialog without that control just gets the box.
void WarnAt(CDialog& dialog, int controlId, const std::wstring& text)
{
    MessageBoxW(dialog.GetSafeHwnd(), text, L"Warning", MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* control = dialog.GetDlgItem(controlId))
        dialog.GotoDlgCtrl(control);
}

int FirstSelectedRow(const CListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED); }

// "Absoluteness" is no limit; a text that is no number reads as 0 as well.
int NumberOfText(const std::wstring& text)
{
    const std::wstring t = Trimmed(text);
    if (t == LoadStringW(kAbsoluteness))
        return 0;
    // Reading stops at the first character that is no digit: "12.7" gives 12.
    return static_cast<int>(std::wcstol(t.c_str(), nullptr, 10));
}
}  // namespace

bool RefuseFieldBreak(CContentDialog& dialog, int controlId, const std::wstring& text)
{
    if (!HasFieldBreakingChars(text))
        return false;
    WarnAt(dialog, controlId, LoadStringW(kFieldBreak));
    return true;
}

// The create dialog.

CDataFileRecordCreateDlg::CDataFileRecordCreateDlg(IRecordHost& host, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_host(host)
{
}

CDataFileRecordCreateDlg::~CDataFileRecordCreateDlg()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

void CDataFileRecordCreateDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kFormList, m_formList);
    DDX_Text(dx, kName, m_strName);
    DDX_Control(dx, kProperty, m_propertyCombo);
    DDX_CBString(dx, kProperty, m_strProperty);
    // The number travels as text because the box may hold the word for no limit as well as digits.
    DDX_CBString(dx, kNumber, m_strNumber);
    DDX_CBIndex(dx, kElementMode, m_nElementMode);
    DDX_Control(dx, kLibrary, m_libraryCombo);
    DDX_CBIndex(dx, kLibrary, m_nLibrary);
    DDX_Control(dx, kNumber, m_numberCombo);
    DDX_Control(dx, kElementMode, m_modeCombo);
}

BOOL CDataFileRecordCreateDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    if (HBITMAP bitmap = LoadResourceBitmap(kFormImages)) {
        m_images = ImageList_Create(12, 12, ILC_COLOR32 | ILC_MASK, 3, 25);
        // White becomes transparent. The image list keeps its own copy of the pixels, so the
        // bitmap is freed at once.
        ImageList_AddMasked(m_images, bitmap, RGB(255, 255, 255));
        DeleteObject(bitmap);
        m_formList.SetImageList(m_images, LVSIL_SMALL);
    }
    m_formList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
    m_formList.InsertColumn(0, LoadStringW(kType), LVCFMT_LEFT, 45);
    m_formList.InsertColumn(1, LoadStringW(kFeatureName), LVCFMT_LEFT, 160);
    // Row, image index and form number are one value: 0 point, 1 line, 2 surface. ShowLayout and
    // m_nForm depend on this order.
    const UINT names[] = {kPoint, kLine, kSurface};
    for (int i = 0; i < 3; ++i) {
        m_formList.InsertItem(i, L"", i);
        m_formList.SetItemText(i, 1, LoadStringW(names[i]));
    }
    const RecordPar& p = m_host.Parameters().m_RecordPar;
    FillOptions();
    // A stored 0 shows as the word for no limit; NumberOfText turns that word back into 0 on OK.
    m_strNumber = p.nNumber == 0 ? LoadStringW(kAbsoluteness) : FormatW(L"%d", p.nNumber);
    m_nElementMode = p.nElementMode;
    m_nLibrary = p.nAddToCorLibType;
    // The members are set before this call because its UpdateData brings them to the controls. It
    // also records form 0 as shown, so the selection made next finds nothing to switch in
    // OnNotify.
    ShowLayout(0);
    m_formList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_formList.EnsureVisible(0, FALSE);
    return TRUE;
}

// Entry 0, which opens the editor, belongs to the combo and stays. Each deletion at index 1 moves
// the rest up, so of four entries index 1 is deleted three times.
void CDataFileRecordCreateDlg::FillOptions()
{
    while (m_propertyCombo.GetCount() > 1)
        m_propertyCombo.DeleteString(1);
    for (const std::wstring& option : m_host.OptionList().Options())
        m_propertyCombo.AddString(option);
}

// Shows the settings that fit the form: the library choice for a point, number and mode for a line
// or surface. It ends by writing the members to the controls, so what the user typed must have
// been read before.
void CDataFileRecordCreateDlg::ShowLayout(int form)
{
    m_shownForm = form;
    const bool point = form == 0;
    for (int id : {kLibraryLabel, kLibrary})
        if (CWnd* c = GetDlgItem(id))
            c->ShowWindow(point ? SW_SHOW : SW_HIDE);
    for (int id : {kNumberLabel, kModeLabel, kNumber, kElementMode})
        if (CWnd* c = GetDlgItem(id))
            c->ShowWindow(point ? SW_HIDE : SW_SHOW);
    // A new form starts from the proposed name and property text.
    const RecordPar& p = m_host.Parameters().m_RecordPar;
    m_strName = p.strName;
    m_strProperty = p.strRemark;
    UpdateData(FALSE);
}

BOOL CDataFileRecordCreateDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kFormList) && hdr->code == LVN_ITEMCHANGED) {
        // Moving between rows can send several notifications, some while no row is selected. Those
        // give -1 and are ignored, as are those for the row already shown, so typed text is not
        // reset.
        const int row = FirstSelectedRow(m_formList);
        if (row >= 0 && row != m_shownForm) {
            // Without this, ShowLayout would write older values over the number, mode and library
            // the user has set. Name and property text are replaced all the same.
            UpdateData(TRUE);
            ShowLayout(row);
        }
        if (result)
            *result = 0;
        return TRUE;
    }
    return CContentDialog::OnNotify(wParam, lParam, result);
}

BOOL CDataFileRecordCreateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kProperty && HIWORD(wParam) == CBN_SELCHANGE) {
        if (m_propertyCombo.GetCurSel() == kEditItem)
            EditOptions();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CDataFileRecordCreateDlg::EditOptions()
{
    // Choosing "Edit..." put that text in the box; the text before it comes back.
    const std::wstring before = m_strProperty;
    UpdateData(TRUE);
    CDataFileRecordCorPropertyEditDlg editor(this);
    editor.m_template = m_host.OptionList();
    editor.m_template.strTitle = LoadStringW(kProperty);
    if (editor.DoModal() == IDOK) {
        PropertyTemplate& options = m_host.OptionList();
        // The options alone are carried over; the host's list keeps its own title, not the one
        // lent to the editor.
        options.ClearOptions();
        for (const std::wstring& option : editor.m_template.Options())
            options.AddOption(option);
        const std::wstring path = m_host.OptionListPath();
        // A refusal keeps the list beside its file, and the box says where.
        std::wstring reason, copy;
        if (!path.empty() && options.GetOptionCount() > 0 && !options.ExportOptions(path, &reason, &copy))
            WarnAt(*this, kProperty, KeptBesideText(LoadStringW(kFileNotWritten) + MessageOnLines(reason), copy));
        FillOptions();
    }
    // This leaves "Edit..." unselected but empties the box as well, so the property text is
    // written after it.
    m_propertyCombo.SetCurSel(-1);
    m_strProperty = before;
    UpdateData(FALSE);
}

// Every check comes before the first write to the parameters, so a refused OK leaves them
// untouched and the dialog open.
void CDataFileRecordCreateDlg::OnOK()
{
    UpdateData(TRUE);
    m_nForm = FirstSelectedRow(m_formList);
    if (m_nForm < 0) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kSelectNoElement), L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (RefuseFieldBreak(*this, kName, m_strName) || RefuseFieldBreak(*this, kProperty, m_strProperty))
        return;
    if (m_strProperty == m_propertyCombo.GetLBText(kEditItem)) {
        WarnAt(*this, kProperty, LoadStringW(kEditReserved));
        return;
    }
    if (IsNonFiniteEntry(m_strNumber)) {
        WarnAt(*this, kNumber, LoadStringW(IDS_NUMBER_NOT_FINITE));
        return;
    }
    if (!LeadingNumberInRange(Quantity::kRecordCount, m_strNumber)) {
        WarnAt(*this, kNumber, RangeWarning(Quantity::kRecordCount));
        return;
    }
    // The three settings are stored whatever the form, so those hidden for it keep the value they
    // last held.
    RecordPar& p = m_host.Parameters().m_RecordPar;
    p.nNumber = NumberOfText(m_strNumber);
    p.nElementMode = m_nElementMode;
    p.nAddToCorLibType = m_nLibrary;
    EndDialog(IDOK);
}

// The extended properties of an element.

CDataFileRecordCreatePropertyExtDlg::CDataFileRecordCreatePropertyExtDlg(const PropertyTemplateList& templates,
                                                                         CWnd* parent)
    : CContentDialog(kTemplate, parent), m_templates(templates)
{
}

void CDataFileRecordCreatePropertyExtDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, m_list); }

BOOL CDataFileRecordCreatePropertyExtDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, L"#", LVCFMT_LEFT, 50);
    m_list.InsertColumn(1, LoadStringW(kTitle), LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, LoadStringW(kContent), LVCFMT_LEFT, 500);
    // m_values may be shorter than the template list: with three templates and two values the
    // third row starts blank. Values past the last template are not shown and so are gone after
    // OK.
    for (int i = 0; i < m_templates.GetCount(); ++i) {
        const PropertyTemplate* t = m_templates.GetAt(i);
        const int row = m_list.InsertItem(i, FormatW(L"%d", i + 1));
        m_list.SetItemText(row, 1, t ? t->strTitle : std::wstring());
        m_list.SetItemText(row, 2, i < static_cast<int>(m_values.size()) ? m_values[static_cast<size_t>(i)] : L"");
    }
    return TRUE;
}

BOOL CDataFileRecordCreatePropertyExtDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kList) && hdr->code == NM_CLICK) {
        // EditRow takes the selected row, not the clicked position, so a click with nothing
        // selected does nothing.
        EditRow();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CContentDialog::OnNotify(wParam, lParam, result);
}

// Until OK the edited text lives in the list cell alone: it goes from the cell to the value dialog
// and back, and cancelling either dialog leaves m_values as it was. A null template is passed on,
// since the value dialog allows for it.
void CDataFileRecordCreatePropertyExtDlg::EditRow()
{
    const int row = FirstSelectedRow(m_list);
    if (row < 0 || row >= m_templates.GetCount())
        return;
    CDataFileRecordCreatePropertyExtEditDlg value(m_templates.GetAt(row), this);
    value.m_strValue = m_list.GetItemText(row, 2);
    if (value.DoModal() == IDOK)
        m_list.SetItemText(row, 2, value.m_strValue);
}

// Rebuilds m_values from the cells, blank ones included, so that index i stays with template i.
void CDataFileRecordCreatePropertyExtDlg::OnOK()
{
    m_values.clear();
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_values.push_back(m_list.GetItemText(row, 2));
    EndDialog(IDOK);
}

// One extended property's value.

CDataFileRecordCreatePropertyExtEditDlg::CDataFileRecordCreatePropertyExtEditDlg(const PropertyTemplate* templ,
                                                                                 CWnd* parent)
    : CContentDialog(kTemplate, parent), m_template(templ)
{
}

void CDataFileRecordCreatePropertyExtEditDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kTitle, m_strTitle);
    DDX_Text(dx, kValue, m_strValue);
    DDX_Control(dx, kOptions, m_options);
}

BOOL CDataFileRecordCreatePropertyExtEditDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    if (m_template) {
        m_strTitle = m_template->strTitle + L":";
        for (const std::wstring& option : m_template->Options())
            m_options.AddString(option);
    }
    // The title was set after the base class had started the dialog, so it takes this exchange to
    // reach its control.
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDataFileRecordCreatePropertyExtEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kOptions && HIWORD(wParam) == LBN_SELCHANGE) {
        UpdateData(TRUE);
        const int sel = m_options.GetCurSel();
        // A pick replaces the whole typed value. No selection gives a negative index, and the text
        // then stays as it was.
        if (sel >= 0 && sel < m_options.GetCount())
            m_strValue = m_options.GetText(sel);
        UpdateData(FALSE);
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CDataFileRecordCreatePropertyExtEditDlg::OnOK()
{
    UpdateData(TRUE);
    if (RefuseFieldBreak(*this, kValue, m_strValue))
        return;
    EndDialog(IDOK);
}
