// Every number field of every dialog the menus reach (an edit box or the
// field of an editable combo box showing a number, with or without its unit):
// its text selected as a person selects it on the handheld (a drag of the
// stylus over it, a double tap on it, or Ctrl+A), then a number typed. The
// field then shows exactly what was typed; after OK, the dialog opened again
// shows that number, or the one it showed before when it keeps no value. The
// walk prints the table of the fields it found and what each came to.
#include "DialogWalk.h"

#include "platform/base/Text.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "shell/app/MainFrame.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <sstream>

namespace {

// A number as a field shows it: its value and how many decimals, a unit after it allowed ("1.500m", "5s").
struct ShownNumber {
    double value = 0;
    int decimals = 0;
};

std::optional<ShownNumber> ReadShownNumber(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == L' ')
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        ++i;
    const size_t digits = i;
    while (i < text.size() && std::iswdigit(text[i]))
        ++i;
    if (i == digits)
        return std::nullopt;
    int decimals = 0;
    if (i < text.size() && text[i] == L'.') {
        ++i;
        while (i < text.size() && std::iswdigit(text[i])) {
            ++i;
            ++decimals;
        }
    }
    const std::wstring number = text.substr(start, i - start);
    while (i < text.size() && (std::iswalpha(text[i]) || text[i] == L' '))
        ++i;
    if (i != text.size())
        return std::nullopt;
    return ShownNumber{std::wcstod(number.c_str(), nullptr), decimals};
}

std::wstring Format(double v, int decimals)
{
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.*f", decimals, v);
    return buf;
}

enum class Gesture { Drag, DoubleTap, CtrlA };
const char* Name(Gesture g) { return g == Gesture::Drag ? "drag" : g == Gesture::DoubleTap ? "double tap" : "Ctrl+A"; }

// A number field of a dialog: where it is and what it showed.
struct Field {
    int id = 0;
    bool combo = false;
    std::wstring shown;
};

// Whether a person can type in `w` and it shows a number.
std::optional<Field> NumberField(CWnd* w)
{
    if (!w->IsWindowVisible() || !w->IsWindowEnabled())
        return std::nullopt;
    const DWORD style = w->GetStyle();
    bool combo = false;
    if (dynamic_cast<CEdit*>(w)) {
        if (style & (ES_READONLY | ES_MULTILINE | ES_PASSWORD))
            return std::nullopt;
    } else if (dynamic_cast<CComboBox*>(w)) {
        if ((style & 0x3) != CBS_DROPDOWN)
            return std::nullopt;
        combo = true;
    } else {
        return std::nullopt;
    }
    const std::wstring text = w->GetWindowText();
    if (!ReadShownNumber(text))
        return std::nullopt;
    return Field{w->GetDlgCtrlID(), combo, text};
}

// Selects the field's text as a person does.
void SelectField(UiTestDriver& driver, CWnd& field, Gesture g)
{
    RECT r{};
    field.GetClientRect(&r);
    int right = r.right - 3;
    if (auto* combo = dynamic_cast<CComboBox*>(&field))
        right = combo->ButtonRect().left - 2;
    const int y = (r.top + r.bottom) / 2;
    switch (g) {
    case Gesture::Drag: driver.DragClient(&field, POINT{2, y}, POINT{right, y}); break;
    case Gesture::DoubleTap: driver.DoubleTapClient(&field, POINT{8, y}); break;
    case Gesture::CtrlA:
        driver.TapClient(&field, POINT{right, y});
        driver.KeyWith(VK_CONTROL, 'A');
        break;
    }
}

class NumberFieldTest : public DialogWalkTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        Start();
        CMainFrame& f = Frame();
        ASSERT_TRUE(f.NewDataFile(L"day.sog"));
        const std::wstring dataFile = f.m_project.strDataFolder + L"\\" + f.m_project.info.strDataFileName;
        WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", "T1,3000050,500150,0,,0,4,\r\n");
        Stop();
        WritePointRecords(dataFile, 2);
        Start();
        WaitForStartRead();
        ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 2);
        baseline_ = Snapshot();
    }
};

}  // namespace

TEST_P(NumberFieldTest, ANumberTypedOverTheSelectedTextIsTheNumberStored)
{
    std::vector<Field> found;
    std::ostringstream table;
    size_t fields = 0, kept = 0, notKept = 0, refused = 0;
    int turn = 0;
    ForEachDialog(
        [&](UiTestDriver&, CDialog& d) {
            found.clear();
            for (HWND h : ::GetChildWindows(d.GetSafeHwnd()))
                if (CWnd* w = CWnd::FromHandle(h); w && ::GetParent(h) == d.GetSafeHwnd())
                    if (auto field = NumberField(w))
                        found.push_back(*field);
        },
        [&](const WalkTrial& trial, const Outcome& explored) {
            for (const Field& field : found) {
                const ShownNumber before = *ReadShownNumber(field.shown);
                const double step = std::pow(10.0, -before.decimals);
                const Gesture gesture = static_cast<Gesture>(turn++ % 3);
                const std::string where = Describe(trial) + ", dialog " + std::to_string(explored.templates.back()) +
                                          ", field " + std::to_string(field.id);
                ++fields;
                std::string result = "refused";
                for (const double typed : {before.value + step, before.value - step}) {
                    const std::wstring text = Format(typed, before.decimals);
                    std::wstring inField;
                    const Outcome ok = Run(trial, true, [&](UiTestDriver& driver, CDialog& d) {
                        CWnd* w = d.GetDlgItem(field.id);
                        SelectField(driver, *w, gesture);
                        driver.Type(text);
                        inField = w->GetWindowText();
                    });
                    EXPECT_EQ(inField, text) << where << ": " << Name(gesture) << " over \"" << WideToUtf8(field.shown)
                                             << "\", then typed";
                    if (ok.refused || !ok.dialogAtEnd) {
                        if (Snapshot() != baseline_)
                            PutBack();
                        continue;
                    }
                    std::wstring reopened;
                    Run(trial, false, [&](UiTestDriver&, CDialog& d) {
                        if (CWnd* w = d.GetDlgItem(field.id))
                            reopened = w->GetWindowText();
                    });
                    const auto again = ReadShownNumber(reopened);
                    if (again && std::fabs(again->value - typed) < step / 2) {
                        result = "stored";
                        ++kept;
                    } else if (again && std::fabs(again->value - before.value) < step / 2) {
                        result = "not kept";
                        ++notKept;
                    } else {
                        result = "wrong";
                        ADD_FAILURE() << where << ": typed " << WideToUtf8(text) << " over \""
                                      << WideToUtf8(field.shown) << "\", shown again as \"" << WideToUtf8(reopened)
                                      << "\"";
                    }
                    if (Snapshot() != baseline_)
                        PutBack();
                    break;
                }
                refused += result == "refused" ? 1 : 0;
                table << "  " << where << (field.combo ? " (combo)" : "") << ": \"" << WideToUtf8(field.shown)
                      << "\", " << Name(gesture) << ": " << result << "\n";
            }
        });
    EXPECT_GT(kept, 10u) << "too few number fields were stored";
    std::printf("number fields: %zu found, %zu stored the number typed, %zu keep no value, %zu refused both numbers\n%s",
                fields, kept, notKept, refused, table.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, NumberFieldTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_CHINESE ? std::string("Chinese") : std::string("English");
                         });
