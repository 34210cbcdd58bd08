/*
 * Lets the user maintain attribute templates through three cooperating modal dialogs. The manager
 * shows a template list and opens the editor on a copy of one entry, the editor changes a title
 * and its options, and the picker supplies a title from a line of a text file. Edits live in the
 * list controls and member strings while a dialog runs, and pass to the caller after OK through
 * public members. In the manager, row i of the list control shows entry i of m_templates, so
 * changes to one are matched in the other. In the editor, m_editIndex holds the row being
 * rewritten, or -1 when the option box is for a new entry.
 */
#include "datascreens/record/PropertyTemplateDlgs.h"

#include "datascreens/record/RecordCreateDlg.h"
#include "datascreens/record/RecordTexts.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/DataExchange.h"
#include "shell/filedlg/FileDlg.h"

#include <memory>

using namespace record_text;

namespace {
// The file dialog as every template dialog uses it: one type and "All Files".
bool ChooseFile(CWnd* parent, bool save, const wchar_t* pattern, const wchar_t* ext, std::wstring& path)
{
    // A name that is blank after trimming counts as a cancel, so callers that get true hold a
    // non-empty path.
    CFileDlg files(parent);
    files.AddFilter(pattern);
    files.SetShowAllFiles(true);
    files.SetSaveMode(save);
    files.SetDefaultExt(ext);
    if (files.DoModal() != IDOK)
        return false;
    path = Trimmed(files.GetPathName());
    return !path.empty();
}

void WarnNotWritten(CWnd* owner, const std::wstring& path)
{
    MessageBoxW(owner->GetSafeHwnd(), LoadStringW(kFileNotWritten) + path, L"Warning", MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

// Joins the options without a separator: "A" and "B" become "[A][B]", and a template without
// options gives an empty string.
std::wstring TemplateContentText(const PropertyTemplate& t)
{
    std::wstring text;
    for (const std::wstring& option : t.Options())
        text += L"[" + option + L"]";
    return text;
}

// Template editor.

void CDataFileRecordCorPropertyEditDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kOptionList, m_optionList);
    DDX_Text(dx, kOptionEdit, m_strOption);
    DDX_Control(dx, kAdd, m_addButton);
    DDX_Text(dx, kTitleEdit, m_strTitle);
}

BOOL CDataFileRecordCorPropertyEditDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // The title is copied out of m_template because the edit box is bound to m_strTitle. From here
    // on the member and the list control hold the working state, and m_template's options stay as
    // they were until OnOK.
    m_strTitle = m_template.strTitle;
    for (const std::wstring& option : m_template.Options())
        m_optionList.AddString(option);
    m_editIndex = -1;
    UpdateData(FALSE);
    return TRUE;
}

void CDataFileRecordCorPropertyEditDlg::OnSelectionChanged()
{
    // Both edit boxes are exchanged together, so a title typed since the last exchange is read
    // first. Without this, the UpdateData(FALSE) below would put the older title back.
    UpdateData(TRUE);
    m_editIndex = m_optionList.GetCurSel();
    // A valid row turns the add button into an edit button, and OnAddOption will replace that row.
    // With no selection the index is negative and the button goes back to adding.
    if (m_editIndex >= 0 && m_editIndex < m_optionList.GetCount()) {
        m_strOption = m_optionList.GetText(m_editIndex);
        m_addButton.SetWindowText(LoadStringW(kEditButton));
    } else {
        m_addButton.SetWindowText(LoadStringW(kAddButton));
    }
    UpdateData(FALSE);
}

// Leaves edit mode: empties the option box, restores the add button and keeps the typed title.
// m_editIndex is set to -1 before the box is emptied, so an EN_CHANGE raised by the emptying finds
// no edit to end and does not come back here.
void CDataFileRecordCorPropertyEditDlg::ResetOptionEdit()
{
    UpdateData(TRUE);
    m_strOption.clear();
    m_editIndex = -1;
    m_addButton.SetWindowText(LoadStringW(kAddButton));
    UpdateData(FALSE);
}

void CDataFileRecordCorPropertyEditDlg::OnAddOption()
{
    UpdateData(TRUE);
    if (RefuseFieldBreak(*this, kOptionEdit, m_strOption))
        return;
    // A list box has no call to change an entry's text, so the row is deleted and inserted again
    // at the same index. With A, B, C, index 1 and new text X, the list goes to A, C and then A,
    // X, C.
    if (m_editIndex >= 0 && m_editIndex < m_optionList.GetCount()) {
        m_optionList.DeleteString(m_editIndex);
        m_optionList.InsertString(m_editIndex, m_strOption);
        ResetOptionEdit();
        return;
    }
    m_optionList.AddString(m_strOption);
    // Selecting from code sends no LBN_SELCHANGE, so the new row does not enter edit mode and the
    // next click on the button adds another option.
    m_optionList.SetCurSel(m_optionList.GetCount() - 1);
    m_optionList.SetFocus();
    m_strOption.clear();
    UpdateData(FALSE);
}

// Shifts the selected option by one place, -1 for up and 1 for down. The target index stays right
// after the deletion: with A, B, C, D, row 1 and by 1, deleting gives A, C, D and inserting at 2
// gives A, C, B, D.
void CDataFileRecordCorPropertyEditDlg::Move(int by)
{
    const int r = m_optionList.GetCurSel();
    const int to = r + by;
    // The test on r is needed besides the one on the target: with no selection r is -1, and moving
    // down would give target 0, which looks valid.
    if (r < 0 || to < 0 || to >= m_optionList.GetCount())
        return;
    const std::wstring text = m_optionList.GetText(r);
    m_optionList.DeleteString(r);
    m_optionList.InsertString(to, text);
    m_optionList.SetCurSel(to);
    m_optionList.SetFocus();
}

void CDataFileRecordCorPropertyEditDlg::OnDelete()
{
    const int r = m_optionList.GetCurSel();
    if (r < 0 || r >= m_optionList.GetCount())
        return;
    m_optionList.DeleteString(r);
    // The rows below have moved up, so an index kept from before the deletion could point at a
    // different option.
    ResetOptionEdit();
}

void CDataFileRecordCorPropertyEditDlg::OnClear()
{
    if (MessageBoxW(GetSafeHwnd(), LoadStringW(kClearOptions), L"Tip", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    m_optionList.ResetContent();
    // With the rows gone, an edit in progress has no target any more.
    ResetOptionEdit();
}

void CDataFileRecordCorPropertyEditDlg::OnImport()
{
    std::wstring path;
    // Imported lines are added after the options already in the list; nothing is replaced.
    if (ChooseFile(this, false, L"*.txt", L".txt", path)) {
        PropertyTemplate loaded;
        if (loaded.ImportOptions(path)) {
            for (const std::wstring& option : loaded.Options())
                m_optionList.AddString(option);
            m_optionList.SetCurSel(m_optionList.GetCount() - 1);
            m_optionList.SetFocus();
        }
    }
    // Runs after a cancelled or failed import too, so import ends an edit in progress in each
    // case.
    ResetOptionEdit();
}

void CDataFileRecordCorPropertyEditDlg::OnExport()
{
    if (m_optionList.GetCount() < 1)
        return;
    std::wstring path;
    if (!ChooseFile(this, true, L"*.txt", L".txt", path))
        return;
    PropertyTemplate out;
    // Exports what the list shows now, including changes not yet confirmed with OK, since
    // m_template is brought up to date in OnOK alone. Empty entries are skipped, and a list of
    // nothing but empty entries writes no file.
    for (int i = 0; i < m_optionList.GetCount(); ++i)
        if (!m_optionList.GetText(i).empty())
            out.AddOption(m_optionList.GetText(i));
    if (out.GetOptionCount() < 1)
        return;
    if (out.ExportOptions(path))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kOptionsSaved), L"Tip", MB_OK | MB_ICONINFORMATION);
    else
        WarnNotWritten(this, path);
}

void CDataFileRecordCorPropertyEditDlg::OnPickTitle()
{
    CDataFileRecordCorPropertyEditFindTitleDlg picker(this);
    if (picker.DoModal() != IDOK)
        return;
    // Reads the boxes again after the picker has closed, so that text typed in the option box
    // survives the write-back. OK in the picker without a selected line returns an empty title and
    // so empties the title box.
    UpdateData(TRUE);
    m_strTitle = picker.m_strTitle;
    UpdateData(FALSE);
}

BOOL CDataFileRecordCorPropertyEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kOptionList && code == LBN_SELCHANGE) {
        OnSelectionChanged();
        return TRUE;
    }
    if (id == kOptionEdit && code == EN_CHANGE) {
        // Emptying the option box by hand is the way to give up an edit: the selected option keeps
        // its text and the button adds again. The index test lets the box be empty in add mode
        // without a reset.
        if (CWnd* edit = GetDlgItem(kOptionEdit); edit && Trimmed(edit->GetWindowText()).empty() && m_editIndex >= 0)
            ResetOptionEdit();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CContentDialog::OnCommand(wParam, lParam);
    switch (id) {
    case kImport: OnImport(); return TRUE;
    case kExport: OnExport(); return TRUE;
    case kUp: Move(-1); return TRUE;
    case kDown: Move(1); return TRUE;
    case kDelete: OnDelete(); return TRUE;
    case kClear: OnClear(); return TRUE;
    case kAdd: OnAddOption(); return TRUE;
    case kPickTitle: OnPickTitle(); return TRUE;
    default: return CContentDialog::OnCommand(wParam, lParam);
    }
}

void CDataFileRecordCorPropertyEditDlg::OnOK()
{
    // Both title checks come before m_template is touched, so a refused OK leaves the dialog open
    // with the template's former options intact.
    UpdateData(TRUE);
    // A template without a title could not be told apart in the file.
    m_strTitle = Trimmed(m_strTitle);
    if (m_strTitle.empty()) {
        // Puts the trimmed title back, so a title made of spaces shows as the empty box it is
        // treated as.
        UpdateData(FALSE);
        Refuse(kTitleEdit, kEmptyTitle);
        return;
    }
    // A title names the property in every record line: the options' rule holds.
    if (RefuseFieldBreak(*this, kTitleEdit, m_strTitle))
        return;
    // The options are rebuilt from the list in its displayed order, trimmed and without blanks.
    // Blank entries can reach the list through the add button and are dropped here. Text still
    // waiting in the option box is not included.
    m_template.ClearOptions();
    for (int i = 0; i < m_optionList.GetCount(); ++i) {
        const std::wstring option = Trimmed(m_optionList.GetText(i));
        if (!option.empty())
            m_template.AddOption(option);
    }
    EndDialog(IDOK);
}

// Template manager.

void CDataFileRecordCorPropertyManageDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, m_list); }

BOOL CDataFileRecordCorPropertyManageDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // Dragging a header changes the display order of the columns, not their sub-item numbers, so
    // WriteRow can go on using 0 and 1.
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadStringW(kTitle), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, LoadStringW(kContent), LVCFMT_LEFT, 500);
    for (int i = 0; i < m_templates.GetCount(); ++i) {
        // The row must exist before WriteRow can set its texts, hence the empty item first.
        m_list.InsertItem(i, L"");
        WriteRow(i);
    }
    return TRUE;
}

// Redraws one row from the template at the same index; the row has to exist already. An index
// without a template leaves the row unchanged.
void CDataFileRecordCorPropertyManageDlg::WriteRow(int row)
{
    const PropertyTemplate* t = m_templates.GetAt(row);
    if (!t)
        return;
    m_list.SetItemText(row, 0, t->strTitle);
    m_list.SetItemText(row, 1, TemplateContentText(*t));
}

int CDataFileRecordCorPropertyManageDlg::GetSelectedIndex() const
{
    // Searching from -1 starts before the first row and gives the first selected one, or -1 when
    // there is none.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 && row < m_templates.GetCount() ? row : -1;
}

void CDataFileRecordCorPropertyManageDlg::OnAdd()
{
    CDataFileRecordCorPropertyEditDlg editor(this);
    if (editor.DoModal() != IDOK)
        return;
    // The list entry is created after OK, so a cancelled editor leaves no empty template behind.
    // The title comes from m_strTitle, because the editor does not write it back into its
    // m_template.
    auto t = std::make_unique<PropertyTemplate>();
    t->strTitle = editor.m_strTitle;
    for (const std::wstring& option : editor.m_template.Options())
        t->AddOption(option);
    m_templates.Add(std::move(t));
    // Taken after Add, the count minus one is the index of the new template and also of the row to
    // insert.
    const int row = m_templates.GetCount() - 1;
    m_list.InsertItem(row, L"");
    WriteRow(row);
}

void CDataFileRecordCorPropertyManageDlg::OnEdit()
{
    const int i = GetSelectedIndex();
    if (i < 0)
        return;
    PropertyTemplate* t = m_templates.GetAt(i);
    CDataFileRecordCorPropertyEditDlg editor(this);
    // The editor works on a copy, so Cancel leaves the listed template as it was.
    editor.m_template = *t;
    if (editor.DoModal() != IDOK)
        return;
    t->ClearOptions();
    t->strTitle = editor.m_strTitle;
    for (const std::wstring& option : editor.m_template.Options())
        t->AddOption(option);
    WriteRow(i);
}

void CDataFileRecordCorPropertyManageDlg::OnDelete()
{
    const int i = GetSelectedIndex();
    if (i < 0)
        return;
    // Row and template are removed at the same index; dropping one without the other would shift
    // all later rows against their templates.
    m_list.DeleteItem(i);
    m_templates.RemoveAt(i);
}

void CDataFileRecordCorPropertyManageDlg::OnClear()
{
    if (MessageBoxW(GetSafeHwnd(), LoadStringW(kClearAll), L"Warning", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    m_list.DeleteAllItems();
    m_templates.ClearTemplates();
}

void CDataFileRecordCorPropertyManageDlg::OnImport()
{
    std::wstring path;
    if (!ChooseFile(this, false, L"*.pm", L".pm", path))
        return;
    // Loading into a separate list keeps a failed load from touching the templates already shown.
    // On success the entries are copied and appended behind them.
    PropertyTemplateList loaded;
    if (!loaded.Load(path))
        return;
    for (int i = 0; i < loaded.GetCount(); ++i) {
        m_templates.Add(std::make_unique<PropertyTemplate>(*loaded.GetAt(i)));
        const int row = m_templates.GetCount() - 1;
        m_list.InsertItem(row, L"");
        WriteRow(row);
    }
}

void CDataFileRecordCorPropertyManageDlg::OnExport()
{
    if (m_list.GetItemCount() < 1)
        return;
    std::wstring path;
    if (!ChooseFile(this, true, L"*.pm", L".pm", path))
        return;
    // Saves the whole list, whichever row is selected.
    if (m_templates.Save(path))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kTemplatesSaved), L"", MB_OK);
    else
        WarnNotWritten(this, path);
}

void CDataFileRecordCorPropertyManageDlg::Move(bool up)
{
    const int i = GetSelectedIndex();
    if (i < 0)
        return;
    // When the list reports no move, the rows are still right and stay untouched.
    if (up ? !m_templates.MoveUp(i) : !m_templates.MoveDown(i))
        return;
    // A move swaps two neighbours, so two rows need new texts: for i = 2, rows 1 and 2 when moving
    // up, rows 2 and 3 when moving down.
    WriteRow(up ? i - 1 : i);
    WriteRow(up ? i : i + 1);
}

BOOL CDataFileRecordCorPropertyManageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CContentDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case kAdd: OnAdd(); return TRUE;
    case kEdit: OnEdit(); return TRUE;
    case kDelete: OnDelete(); return TRUE;
    case kClear: OnClear(); return TRUE;
    case kImport: OnImport(); return TRUE;
    case kExport: OnExport(); return TRUE;
    case kUp: Move(true); return TRUE;
    case kDown: Move(false); return TRUE;
    default: return CContentDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDataFileRecordCorPropertyManageDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kList) && hdr->code == NM_DBLCLK) {
        // OnEdit goes by the selected row, so a double-click with nothing selected does nothing.
        OnEdit();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CContentDialog::OnNotify(wParam, lParam, result);
}

// Title picker.

void CDataFileRecordCorPropertyEditFindTitleDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, m_list); }

// Asks for the text file while the dialog is still being set up. Ending the dialog here on cancel
// closes it before it is shown, and OnPickTitle then keeps its title.
BOOL CDataFileRecordCorPropertyEditFindTitleDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    std::wstring path;
    CFileDlg files(this);
    files.AddFilter(L"*.txt");
    files.SetShowAllFiles(true);
    files.SetSaveMode(false);
    files.SetDefaultExt(L".txt");
    if (files.DoModal() != IDOK) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The option reader of PropertyTemplate serves as a plain line reader here. If it fails, the
    // picker opens with an empty list.
    PropertyTemplate lines;
    if (lines.ImportOptions(files.GetPathName()))
        for (const std::wstring& line : lines.Options())
            m_list.AddString(line);
    return TRUE;
}

void CDataFileRecordCorPropertyEditFindTitleDlg::OnOK()
{
    const int sel = m_list.GetCurSel();
    // Without a selection the title is empty, yet the dialog still ends with IDOK.
    m_strTitle = sel >= 0 && sel < m_list.GetCount() ? m_list.GetText(sel) : std::wstring();
    EndDialog(IDOK);
}
