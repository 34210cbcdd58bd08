// Selecting a field's text as on the handheld: a drag of the stylus selects
// from where it went down, a double tap selects the word under it, Ctrl+A
// selects everything, and what is typed then replaces the selection; in edit
// boxes and in the field of an editable combo box alike.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TestDriver.h"

namespace {

class TextSelectionTest : public UiTest {};

enum class Gesture { DragAll, DragPart, DoubleTap, DoubleTapWord, CtrlA, Tap };

struct SelectionCase {
    const char* name;
    Gesture gesture;
    std::wstring before;
    std::wstring typed;
    std::wstring after;
};

// Where the gap after `prefix` of the field's text shows, in the field's client coordinates.
int GapX(CWnd& field, const std::wstring& prefix)
{
    CClientDC dc(&field);
    dc->SelectObject(field.GetFont());
    SIZE s{};
    dc->GetTextExtentPoint32(prefix.c_str(), static_cast<int>(prefix.size()), &s);
    // The text begins a few pixels in: past the edit's border and margin, or the combo's inset.
    const int left = dynamic_cast<CComboBox*>(&field) ? 4 : 5;
    return left + s.cx;
}

void Select(UiTestDriver& ui, CWnd& field, Gesture g, const std::wstring& text)
{
    RECT r{};
    field.GetClientRect(&r);
    const int y = (r.top + r.bottom) / 2;
    switch (g) {
    case Gesture::DragAll:
        ui.DragClient(&field, POINT{1, y}, POINT{GapX(field, text) + 6, y});
        break;
    case Gesture::DragPart:
        // From the end of the text back to the gap after its first two characters.
        ui.DragClient(&field, POINT{GapX(field, text), y}, POINT{GapX(field, text.substr(0, 2)), y});
        break;
    case Gesture::DoubleTap:
        ui.DoubleTapClient(&field, POINT{GapX(field, text.substr(0, 2)) + 1, y});
        break;
    case Gesture::DoubleTapWord:
        // On the last word.
        ui.DoubleTapClient(&field, POINT{GapX(field, text.substr(0, text.rfind(L' ') + 2)), y});
        break;
    case Gesture::CtrlA:
        ui.TapClient(&field, POINT{GapX(field, text.substr(0, 1)), y});
        ui.KeyWith(VK_CONTROL, 'A');
        break;
    case Gesture::Tap:
        ui.TapClient(&field, POINT{GapX(field, text), y});
        break;
    }
}

TEST_F(TextSelectionTest, TypingReplacesWhatADragADoubleTapOrCtrlASelected)
{
    const std::vector<SelectionCase> cases = {
        {"drag over all", Gesture::DragAll, L"1.500m", L"500", L"500"},
        {"drag back over part", Gesture::DragPart, L"1.500m", L"7", L"1.7"},
        {"double tap", Gesture::DoubleTap, L"1.500m", L"500", L"500"},
        {"double tap on a word", Gesture::DoubleTapWord, L"P2 north", L"east", L"P2 east"},
        {"Ctrl+A", Gesture::CtrlA, L"P2", L"Q7", L"Q7"},
        {"a tap only places the caret", Gesture::Tap, L"P2", L"0", L"P20"},
    };
    UseLanguage(LANG_ID_ENGLISH);
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        for (const int id : {IDC_NAME, IDC_PORT}) {
            for (const SelectionCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (id == IDC_NAME ? " in an edit box" : " in a combo box's field"));
                CWnd& field = *d.GetDlgItem(id);
                field.SetWindowText(c.before);
                ui.Pump();
                Select(ui, field, c.gesture, c.before);
                ui.Type(c.typed);
                EXPECT_EQ(field.GetWindowText(), c.after);
            }
        }
        // The selection shows: the selected text on the highlight.
        auto* name = ui.Get<CEdit>(IDC_NAME);
        name->SetWindowText(L"1.500m");
        Select(ui, *name, Gesture::DoubleTap, L"1.500m");
        int s = -1, e = -1;
        name->GetSel(s, e);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(e, 6);
        RECT nr{};
        name->GetClientRect(&nr);
        POINT from{GapX(*name, L""), nr.bottom / 2}, to{GapX(*name, L"1.500m"), nr.bottom / 2};
        name->ClientToScreen(&from);
        name->ClientToScreen(&to);
        int highlighted = 0;
        for (int x = from.x; x < to.x; ++x)
            highlighted += (ScreenPixel(x, from.y) & 0xFFFFFF) == 0x000080u ? 1 : 0;
        EXPECT_GT(highlighted, (to.x - from.x) / 2) << "the selected text stands on the highlight";
        ui.Type(L"500");
        ui.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, L"500");
}

// A number field: everything selected and a number typed stores that number.
TEST_F(TextSelectionTest, ANumberTypedOverASelectionIsTheNumberStored)
{
    for (const Gesture g : {Gesture::DragAll, Gesture::DoubleTap, Gesture::CtrlA}) {
        UiTestDriver ui;
        TestDialog dialog;
        dialog.number = 1500;
        ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
            Select(ui, *d.GetDlgItem(IDC_NUMBER), g, L"1500");
            ui.Type(L"500");
            ui.Click(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.number, 500) << "gesture " << static_cast<int>(g);
    }
}

}  // namespace
