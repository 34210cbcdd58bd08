#include "platform/ui/MessageBoxWindow.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Display.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>

namespace {

struct ButtonSpec {
    int id;
    const wchar_t* english;
    const wchar_t* chinese;
};

std::vector<ButtonSpec> ButtonsFor(UINT type)
{
    static const ButtonSpec ok{IDOK, L"OK", L"确定"}, cancel{IDCANCEL, L"Cancel", L"取消"},
        yes{IDYES, L"Yes", L"是"}, no{IDNO, L"No", L"否"}, abort{IDABORT, L"Abort", L"中止"},
        retry{IDRETRY, L"Retry", L"重试"}, ignore{IDIGNORE, L"Ignore", L"忽略"};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
    }
}

constexpr int kCaptionPixels = 22;
constexpr short kButtonW = 50, kButtonH = 14, kGap = 6, kMargin = 8;
// The widest and tallest box the screen holds, in dialog units.
constexpr short kMaxWidth = kScreenWidth / kDialogUnitX - 4;
constexpr short kMaxHeight = (kScreenHeight - kCaptionPixels) / kDialogUnitY - 4;

// Dialog units of the text laid out as the box's label draws it: lines wrapped into the widest
// label the screen allows, so a long message keeps every word.
SIZE MeasureText(const std::wstring& text)
{
    HDC dc = CreateCompatibleDC(0);
    DC* d = DcFromHandle(dc);
    d->SelectObject(GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, (kMaxWidth - 2 * kMargin) * kDialogUnitX, 0};
    d->DrawText(text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    DeleteDC(dc);
    return SIZE{(RectWidth(r) + kDialogUnitX - 1) / kDialogUnitX, (RectHeight(r) + kDialogUnitY - 1) / kDialogUnitY};
}

// Where a line may break after `c`: a space, a path's backslash, or any character of
// text written without spaces (Chinese).
bool BreaksAfter(wchar_t c) { return c == L' ' || c == L'\\' || c == L'/' || c >= 0x2E80; }

// The text with line breaks added so that no line is wider than `width` pixels: at
// the last place a line may break, or before the character that does not fit.
std::wstring WrapText(const std::wstring& text, int width)
{
    HDC dc = CreateCompatibleDC(0);
    DC* d = DcFromHandle(dc);
    d->SelectObject(GetStockObject(SYSTEM_FONT));
    std::wstring out, line;
    size_t breakAt = 0;  // where `line` may break (0: nowhere yet)
    for (const wchar_t c : text) {
        if (c == L'\n' || c == L'\r') {
            out += line;
            out += c;
            line.clear();
            breakAt = 0;
            continue;
        }
        line += c;
        while (line.size() > 1 && TextWidth(*d, line) > width) {
            const size_t cut = breakAt > 0 ? breakAt : line.size() - 1;
            std::wstring head = line.substr(0, cut);
            while (!head.empty() && head.back() == L' ') head.pop_back();
            out += head + L"\r\n";
            line.erase(0, cut);
            breakAt = 0;
            for (size_t i = 0; i + 1 < line.size(); ++i)
                if (BreaksAfter(line[i])) breakAt = i + 1;
        }
        if (BreaksAfter(c)) breakAt = line.size();
    }
    DeleteDC(dc);
    return out + line;
}

} // namespace

CMessageBoxDialog::CMessageBoxDialog(HWND owner, std::wstring text, std::wstring caption, UINT type)
    : CDialog(0, CWnd::FromHandle(owner)), m_textValue(std::move(text)), m_captionValue(std::move(caption)), m_type(type)
{
    const bool english = ActiveResourceLanguage() == LANG_ID_ENGLISH;
    const auto specs = ButtonsFor(type);
    // A long line is broken to the widest box, never cut off at its edge: after a blank, a path's
    // backslash or a Chinese character.
    m_shownText = WrapText(m_textValue, (kMaxWidth - 2 * kMargin) * kDialogUnitX);
    const SIZE textSize = MeasureText(m_shownText);
    const short buttonsW = static_cast<short>(specs.size() * kButtonW + (specs.size() - 1) * kGap);
    const short width =
        static_cast<short>(std::clamp<int>(std::max<int>(textSize.cx, buttonsW) + 2 * kMargin, 120, kMaxWidth));
    const short textH = static_cast<short>(std::min<int>(textSize.cy, kMaxHeight - 3 * kMargin - kButtonH));
    const short height = static_cast<short>(kMargin + textH + kMargin + kButtonH + kMargin);
    m_labels.reserve(specs.size());
    m_items.push_back(DialogItemData{L"STATIC", IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, kMargin, kMargin,
                                     static_cast<short>(width - 2 * kMargin), textH, m_shownText.c_str(), nullptr, 0});
    const UINT defIndex = ((type & MB_DEFMASK) >> 8);
    short x = static_cast<short>((width - buttonsW) / 2);
    for (size_t i = 0; i < specs.size(); ++i) {
        m_buttons.push_back(specs[i].id);
        m_labels.emplace_back(english ? specs[i].english : specs[i].chinese);
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        m_items.push_back(DialogItemData{L"BUTTON", specs[i].id, style, 0, x, static_cast<short>(kMargin + textH + kMargin),
                                         kButtonW, kButtonH, m_labels.back().c_str(), nullptr, 0});
        x = static_cast<short>(x + kButtonW + kGap);
    }
    // Centred on the screen, caption included.
    const short sx = static_cast<short>((kScreenWidth / kDialogUnitX - width) / 2);
    const short sy = static_cast<short>(((kScreenHeight - kCaptionPixels) / kDialogUnitY - height) / 2);
    m_data = DialogTemplateData{WS_POPUP | WS_CAPTION, sx, sy, width, height, m_captionValue.c_str(), m_items.data(),
                                static_cast<UINT>(m_items.size())};
    SetTemplate(&m_data);
    if (defIndex < m_buttons.size())
        SetDefID(static_cast<UINT>(m_buttons[defIndex]));
    else
        SetDefID(static_cast<UINT>(m_buttons.front()));

}

BOOL CMessageBoxDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* def = GetDlgItem(static_cast<int>(GetDefID())))
        def->SetFocus();
    return FALSE;
}

BOOL CMessageBoxDialog::OnCommand(WPARAM wParam, LPARAM)
{
    const int id = LOWORD(wParam);
    if (std::find(m_buttons.begin(), m_buttons.end(), id) != m_buttons.end()) {
        EndDialog(id);
        return TRUE;
    }
    // Escape: the box's Cancel, or its only button.
    if (id == IDCANCEL && m_buttons.size() == 1)
        EndDialog(m_buttons.front());
    return TRUE;
}

void InstallMessageBoxWindows()
{
    SetMessageBoxPresenter([](HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
        // A box waits for the person: no busy mark stands beside it.
        const CWaitCursorPause pause;
        CMessageBoxDialog box(owner, text, caption, type);
        const INT_PTR r = box.DoModal();
        return r > 0 ? static_cast<int>(r) : DefaultMessageBoxAnswer(type);
    });
}
