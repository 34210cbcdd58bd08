/*
 * Builds a modal colour dialog from a template made in memory, with its texts in English or
 * Chinese by the active resource language. The constructor keeps the starting colour in m_color;
 * OnInitDialog splits it into m_red, m_green and m_blue, which DoDataExchange carries to and from
 * the edit fields. While the user types, OnCommand updates these three numbers and ShowSample
 * repaints the sample from them. m_color itself changes in OnOK alone, once the fields have passed
 * their check, so a cancelled dialog still reports the starting colour.
 */
#include "platform/ui/ColorDialog.h"

#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Static.h"

#include <cwchar>

namespace {

bool English() { return ActiveResourceLanguage() == LANG_ID_ENGLISH; }

std::wstring RangeMessage()
{
    return English() ? L"Please enter a number from 0 to 255." : L"请输入0到255之间的数。";
}

} // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : CDialog(0, parent), m_color((flags & CC_RGBINIT) ? initial : RGB(0, 0, 0))
{
    const bool en = English();
    // The items below keep bare pointers into these strings, so the labels must be complete before
    // the first c_str() and stay unchanged as long as the template is in use.
    m_labels = {en ? L"Red:" : L"红:", en ? L"Green:" : L"绿:", en ? L"Blue:" : L"蓝:", en ? L"OK" : L"确定",
                en ? L"Cancel" : L"取消"};
    const int ids[] = {kRedId, kGreenId, kBlueId};
    for (int i = 0; i < 3; ++i) {
        // Rows are 20 units apart: y is 28, 48 and 68.
        const short y = static_cast<short>(28 + 20 * i);
        m_items.push_back(DialogItemData{L"STATIC", IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 6, static_cast<short>(y + 2),
                                         40, 10, m_labels[static_cast<size_t>(i)].c_str(), nullptr, 0});
        m_items.push_back(DialogItemData{L"EDIT", ids[i], WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 0, 50,
                                         y, 40, 12, L"", nullptr, 0});
    }
    m_items.push_back(DialogItemData{L"STATIC", kSampleId, WS_CHILD | WS_VISIBLE | SS_SUNKEN, 0, 100, 28, 60, 52, L"",
                                     nullptr, 0});
    m_items.push_back(DialogItemData{L"BUTTON", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 66, 4, 46,
                                     16, m_labels[3].c_str(), nullptr, 0});
    m_items.push_back(DialogItemData{L"BUTTON", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 116, 4,
                                     46, 16, m_labels[4].c_str(), nullptr, 0});
    // Takes the address of the items' storage. Another push_back after this could move that
    // storage and leave the template pointing at freed memory.
    m_data = DialogTemplateData{WS_POPUP | WS_CAPTION, 40, 120, 166, 90, en ? L"Color" : L"颜色", m_items.data(),
                                static_cast<UINT>(m_items.size())};
    SetTemplate(&m_data);
}

void CColorDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kRedId, m_red);
    DDX_Text(dx, kGreenId, m_green);
    DDX_Text(dx, kBlueId, m_blue);
    // Checked on the way out of the fields only; on the way in, the values are colour bytes and
    // already fit. A green of 300 fails with kGreenId, which names the field at fault.
    if (dx->m_bSaveAndValidate)
        for (auto [id, v] : {std::pair{kRedId, m_red}, std::pair{kGreenId, m_green}, std::pair{kBlueId, m_blue}})
            if (v < 0 || v > 255)
                dx->Fail(id, RangeMessage());
}

BOOL CColorDialog::OnInitDialog()
{
    // Split before the base class initialises, so that the numbers are ready when the fields are
    // filled.
    m_red = GetRValue(m_color);
    m_green = GetGValue(m_color);
    m_blue = GetBValue(m_color);
    CDialog::OnInitDialog();
    ShowSample();
    return TRUE;
}

void CColorDialog::ShowSample()
{
    // The sample is a picture static showing a bitmap of the colour.
    auto* sample = dynamic_cast<CStatic*>(GetDlgItem(kSampleId));
    if (!sample)
        return;
    RECT r{};
    sample->GetClientRect(&r);
    Surface s(RectWidth(r), RectHeight(r), false, PixelFromColor(RGB(m_red, m_green, m_blue)));
    sample->ModifyStyle(SS_TYPEMASK, SS_BITMAP | SS_CENTERIMAGE);
    sample->AdoptBitmap(CreateBitmapFromSurface(s));
}

BOOL CColorDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE && (id == kRedId || id == kGreenId || id == kBlueId)) {
        // A sample that follows the typing; half-typed numbers leave it as it was.
        const std::wstring text = GetDlgItem(id)->GetWindowText();
        wchar_t* end = nullptr;
        // Empty text and more than three characters become -1, with end left null. "12a" stops at
        // the "a", so *end is not 0; "300" parses but is dropped by the test for 255.
        const long v = text.empty() || text.size() > 3 ? -1 : std::wcstol(text.c_str(), &end, 10);
        if (v >= 0 && end && *end == 0) {
            if (v <= 255) {
                (id == kRedId ? m_red : id == kGreenId ? m_green : m_blue) = v;
                ShowSample();
            }
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CColorDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_color = RGB(m_red, m_green, m_blue);
    EndDialog(IDOK);
}
