// The record update dialog (choosing the element a stored solution goes to)
// and the display filter dialog behind the Filter command.
#include "RecordScreensTestEnv.h"

#include "datascreens/browse/RecordFilterDlg.h"
#include "datascreens/browse/RecordUpdateDlg.h"
#include "platform/ui/ListCtrl.h"
#include "shell/helpers/ValueRange.h"

namespace {
using Update = CDataFileRecordUpdateDlg;
using Filter = CDataFileUpdateFactorFilterDlg;
// Goes with ID_MAIN_MAP to ChooseCommand, which opens the filter dialog through the frame; the
// other filter test builds the dialog itself.
constexpr UINT ID_FILTER = 32887;

// Adds two helpers to the record screens' fixture. The update dialog is always built by the test
// and run through RunUpdate; the filter dialog is run directly or by the frame's command, and its
// scripts type counts with TypeInCombo.
class UpdateFilterTest : public RecordScreensTest {
protected:
    // Types into an editable combo: the tap in its field opens no list.
    void TypeInCombo(int id, const std::wstring& text, CWnd* root)
    {
        D().SetEditText(id, text, root);
        EXPECT_FALSE(D().Get<CComboBox>(id, root)->GetDroppedState());
    }
    // Registers the script first, because DoModal does not return until the dialog ends. The
    // script therefore has to close the dialog itself, and `expected` is the button result it
    // should end with. The cast holds because the hook is for Update's own template and `dlg` is
    // the next dialog run.
    void RunUpdate(Update& dlg, std::function<void(Update&)> script, INT_PTR expected)
    {
        D().OnNextDialog(Update::kTemplate, [script](CDialog& d) { script(static_cast<Update&>(d)); });
        EXPECT_EQ(dlg.DoModal(), expected);
    }
};
}  // namespace

TEST_F(UpdateFilterTest, UpdateListsElementsAndTheLayoutFollowsTheForm)
{
    std::vector<StoredElement> e = SampleElements();
    e.push_back({{L"空线", L"", kFormLine, 4, 0.0, {}}, {}});
    LoadElements(e);
    // An element without vertices: the store keeps it (the reader never makes one).
    FeatureAttributes empty{L"空线", L"", kFormLine, 0, 0.0, {}};
    ASSERT_TRUE(Frame().m_dataFile.CreateFeature(empty, nullptr));
    RecordPar settings;
    // Each value has its own text on the screen, so the checks below show that the dialog read the
    // settings: form 1 is "Add to Last", number 5 is "5", mode 2 is "Auto-By Distance".
    settings.nElementUpdateForm = 1;
    settings.nNumber = 5;
    settings.nElementMode = 2;
    Update dlg(Frame().m_dataFile, settings, &Frame());
    RunUpdate(
        dlg,
        [&](Update& d) {
            auto* list = D().Get<CColorListCtrl>(Update::kList, &d);
            // Three sample elements (a point, a line, a surface) and the one made by
            // CreateFeature. The vertexless line pushed into `e` gives no row, or there would be
            // five.
            ASSERT_EQ(list->GetItemCount(), 4);
            EXPECT_EQ(list->GetItemText(1, 0), L"2");
            EXPECT_EQ(list->GetItemText(1, 1), L"路线");
            // Only the unit is checked, so the length itself may change with the sample vertices.
            EXPECT_EQ(list->GetItemText(1, 2).back(), L'm');
            EXPECT_EQ(list->GetItemText(1, 3), L"") << "a line has no area";
            EXPECT_EQ(list->GetItemText(2, 3).substr(list->GetItemText(2, 3).size() - 2), L"m2");
            EXPECT_EQ(list->GetItemText(3, 2), L"");
            COLORREF c = 0;
            ASSERT_TRUE(list->GetItemColor(3, c));
            // A COLORREF is 0x00BBGGRR: this is red 255, green 101, blue 64, an orange red. The
            // ordinary row's 0x00FF0000 below is pure blue.
            EXPECT_EQ(c, 0x004065FFu) << "no vertex yet";
            ASSERT_TRUE(list->GetItemColor(0, c));
            EXPECT_EQ(c, 0x00FF0000u);
            EXPECT_EQ(D().Text(Update::kNumber, &d), L"5");
            EXPECT_EQ(D().Text(Update::kMode, &d), L"Auto-By Distance");
            // A point: the form is reset and greyed, number and type hidden.
            D().SelectListRow(Update::kList, 0, &d);
            EXPECT_EQ(D().Text(Update::kUpdateForm, &d), L"Instead of the Last Point");
            EXPECT_FALSE(D().Enabled(Update::kUpdateForm, &d));
            EXPECT_FALSE(D().Visible(Update::kNumber, &d));
            EXPECT_FALSE(D().Visible(Update::kModeLabel, &d));
            // A line: the settings' form again.
            D().SelectListRow(Update::kList, 1, &d);
            // The form comes back as 1, so choosing the point above reset only what the combo
            // shows; the settings' form is not lost while the dialog is open.
            EXPECT_EQ(D().Text(Update::kUpdateForm, &d), L"Add to Last");
            EXPECT_TRUE(D().Enabled(Update::kUpdateForm, &d));
            EXPECT_TRUE(D().Visible(Update::kNumber, &d));
            // Back to the point before OK, so that the dialog closes with the reset form and the
            // hidden number field.
            D().SelectListRow(Update::kList, 0, &d);
            D().Click(IDOK, &d);
        },
        IDOK);
    // The element id counts from 1, like the list's first column: row 0 gives 1.
    EXPECT_EQ(dlg.m_nElementId, 1);
    EXPECT_EQ(settings.nElementUpdateForm, 0) << "a point is never added to";
    // The number field was hidden when OK was pressed, yet its setting must survive.
    EXPECT_EQ(settings.nNumber, 5);
}

TEST_F(UpdateFilterTest, UpdateWithoutASelectionStaysOpenAndNumberTexts)
{
    LoadElements(SampleElements());
    RecordPar settings;
    Update dlg(Frame().m_dataFile, settings, &Frame());
    RunUpdate(
        dlg,
        [&](Update& d) {
            // An untouched RecordPar has number 0, which is shown as this word and not as "0".
            EXPECT_EQ(D().Text(Update::kNumber, &d), L"Absoluteness");
            // The answer has to be waiting before the click, since the warning box is modal and
            // opens inside it.
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
            ASSERT_FALSE(Boxes().empty());
            EXPECT_EQ(Boxes().back().text, L"Select no Element, Please Select Again!");
            EXPECT_EQ(Boxes().back().caption, L"Warning");
            // The same dialog is still open after the refusal; with a row chosen, the next OK ends
            // it.
            D().SelectListRow(Update::kList, 2, &d);
            D().SelectCombo(Update::kNumber, 4, &d);  // "10"
            D().SelectCombo(Update::kMode, 1, &d);
            D().Click(IDOK, &d);
        },
        IDOK);
    EXPECT_EQ(dlg.m_nElementId, 3);
    // The number is stored as the value of the chosen text, 10, not as its index 4; the mode below
    // is stored as the index.
    EXPECT_EQ(settings.nNumber, 10);
    EXPECT_EQ(settings.nElementMode, 1);
    // "Absoluteness" reads as no limit.
    settings.nNumber = 3;
    Update again(Frame().m_dataFile, settings, &Frame());
    RunUpdate(
        again,
        [&](Update& d) {
            D().SelectListRow(Update::kList, 1, &d);
            D().SelectCombo(Update::kNumber, 0, &d);
            D().Click(IDOK, &d);
        },
        IDOK);
    EXPECT_EQ(settings.nNumber, 0);
    // Cancel changes nothing.
    settings.nElementMode = 2;
    Update cancelled(Frame().m_dataFile, settings, &Frame());
    RunUpdate(
        cancelled,
        [&](Update& d) {
            D().SelectListRow(Update::kList, 1, &d);
            D().SelectCombo(Update::kMode, 0, &d);
            D().Click(IDCANCEL, &d);
        },
        IDCANCEL);
    EXPECT_EQ(settings.nElementMode, 2);
}

TEST_F(UpdateFilterTest, FilterInputsFollowTheirBoxesAndOkCopiesThemBack)
{
    Filter dlg(&Frame());
    dlg.m_filter.bShowFilter = 1;
    dlg.m_filter.bByName = 1;
    dlg.m_filter.strName = L"路";
    // The count's box is left off: the field is greyed but still shows 20, so a stored value stays
    // visible while its condition is unused.
    dlg.m_filter.nRecentNum = 20;
    D().OnNextDialog(Filter::kTemplate, [&](CDialog& d) {
        EXPECT_TRUE(D().Enabled(Filter::kName, &d));
        EXPECT_EQ(D().Text(Filter::kName, &d), L"路");
        EXPECT_FALSE(D().Enabled(Filter::kType, &d));
        EXPECT_FALSE(D().Enabled(Filter::kRecent, &d));
        EXPECT_EQ(D().Text(Filter::kRecent, &d), L"20");
        D().Click(Filter::kTypeCheck, &d);
        EXPECT_TRUE(D().Enabled(Filter::kType, &d));
        D().SelectCombo(Filter::kType, 2, &d);
        D().Click(Filter::kNameCheck, &d);
        EXPECT_FALSE(D().Enabled(Filter::kName, &d));
        D().Click(Filter::kRemarkCheck, &d);
        D().SetEditText(Filter::kRemark, L"道路", &d);
        D().Click(Filter::kRecentCheck, &d);
        TypeInCombo(Filter::kRecent, L"15", &d);  // not in the list, taken all the same
        D().Click(IDOK, &d);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_filter.bShowFilter, 1) << "never changed by the dialog";
    EXPECT_EQ(dlg.m_filter.bByType, 1);
    EXPECT_EQ(dlg.m_filter.nType, 2);
    EXPECT_EQ(dlg.m_filter.bByRecentNum, 1);
    EXPECT_EQ(dlg.m_filter.nRecentNum, 15);
    EXPECT_EQ(dlg.m_filter.bByName, 0);
    // Unticking a condition clears only its flag; the text is kept for the next time it is ticked.
    EXPECT_EQ(dlg.m_filter.strName, L"路");
    EXPECT_EQ(dlg.m_filter.bByRemark, 1);
    EXPECT_EQ(dlg.m_filter.strRemark, L"道路");
}

TEST_F(UpdateFilterTest, FilterCommandSavesAppliesAndCancelKeepsTheSettings)
{
    LoadElements(SampleElements());
    // The dialog never changes this flag, so the test sets it before the command runs.
    Frame().m_params.m_ElementFilterPar.bShowFilter = 1;
    // A count of 0 or below means no limit, as a text that is no number does;
    // one beyond any file's records is refused with its range, the dialog stays,
    // and Cancel keeps what was stored.
    const struct {
        const wchar_t* recent;
        int32_t stored;
        bool refused;
    } texts[] = {{L"abc", 0, false}, {L"-3", -3, false}, {L"1e9", -3, true}, {L"2", 2, false}};
    for (const auto& t : texts) {
        D().OnNextDialog(Filter::kTemplate, [&](CDialog& d) {
            // The frame keeps the setting between rounds and a click toggles the box, so clicking
            // every time would untick it again in the next round.
            if (!D().Check(Filter::kRecentCheck, &d))
                D().Click(Filter::kRecentCheck, &d);
            TypeInCombo(Filter::kRecent, t.recent, &d);
            // The list of shown boxes keeps growing over the rounds, so only the difference made
            // by this OK counts.
            const size_t boxes = D().Boxes().Boxes().size();
            if (t.refused)
                D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
            EXPECT_EQ(D().Boxes().Boxes().size(), boxes + (t.refused ? 1 : 0)) << t.recent;
            EXPECT_EQ(d.HasEnded(), !t.refused) << t.recent;
            if (t.refused) {
                EXPECT_EQ(D().Boxes().Boxes().back().text, RangeWarning(Quantity::kRecentCount));
                // A refused OK leaves the dialog open, and the command would not return until
                // something ends it.
                D().Click(IDCANCEL, &d);
            }
        });
        ChooseCommand(D(), Frame(), ID_MAIN_MAP, ID_FILTER);
        EXPECT_EQ(Frame().m_params.m_ElementFilterPar.nRecentNum, t.stored);
    }
    // The two most recent elements are shown, and the setting is in the project's parameter file.
    EXPECT_EQ(Frame().m_dataFile.GetFeature(0)->shown, 0);
    EXPECT_EQ(Frame().m_dataFile.GetFeature(1)->shown, 1);
    EXPECT_EQ(Frame().m_dataFile.GetFeature(2)->shown, 1);
    // Wipes the values in memory, so that the 2 and the ticked box checked below can only come
    // from the file.
    Frame().m_params.m_ElementFilterPar = ElementFilterPar{};
    Frame().LoadParameters();
    EXPECT_EQ(Frame().m_params.m_ElementFilterPar.nRecentNum, 2);
    EXPECT_EQ(Frame().m_params.m_ElementFilterPar.bByRecentNum, 1);
    // A copy, not a reference: the comparison after Cancel needs the values from before the
    // command.
    const ElementFilterPar before = Frame().m_params.m_ElementFilterPar;
    D().OnNextDialog(Filter::kTemplate, [&](CDialog& d) {
        D().Click(Filter::kTypeCheck, &d);
        D().Click(IDCANCEL, &d);
    });
    ChooseCommand(D(), Frame(), ID_MAIN_MAP, ID_FILTER);
    EXPECT_EQ(Frame().m_params.m_ElementFilterPar, before);
}

// A stored count shows as it is and comes back the same from an untouched OK,
// also where it is only the start of an item ("2" of "20") or no item at all.
TEST_F(UpdateFilterTest, StoredCountsComeBackFromAnUntouchedOk)
{
    LoadElements(SampleElements());
    for (const int32_t recent : {2, 1, 3, 5, 7, 20}) {
        Frame().m_params.m_ElementFilterPar.bByRecentNum = 1;
        Frame().m_params.m_ElementFilterPar.nRecentNum = recent;
        D().OnNextDialog(Filter::kTemplate, [&](CDialog& d) {
            EXPECT_EQ(D().Text(Filter::kRecent, &d), std::to_wstring(recent));
            D().Click(IDOK, &d);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_MAP, ID_FILTER);
        EXPECT_EQ(Frame().m_params.m_ElementFilterPar.nRecentNum, recent);
    }
    // 1 is only the start of the item "10", and 0 has to survive the trip through the word
    // "Absoluteness".
    for (const int32_t number : {2, 0, 1, 7, 100}) {
        RecordPar settings;
        settings.nNumber = number;
        Update dlg(Frame().m_dataFile, settings, &Frame());
        RunUpdate(
            dlg,
            [&](Update& d) {
                EXPECT_EQ(D().Text(Update::kNumber, &d), number == 0 ? L"Absoluteness" : std::to_wstring(number));
                // OK is refused without a selection. Row 1 is a line, for which the number field
                // is shown; a point would hide it.
                D().SelectListRow(Update::kList, 1, &d);
                D().Click(IDOK, &d);
            },
            IDOK);
        EXPECT_EQ(settings.nNumber, number);
    }
}

TEST_F(UpdateFilterTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        StartIn(lang);
        LoadElements(SampleElements());
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        RecordPar settings;
        Update update(Frame().m_dataFile, settings, &Frame());
        RunUpdate(
            update,
            [&](Update& d) {
                D().SelectListRow(Update::kList, 1, &d);
                // Lets the repaint after the selection finish before the screen is compared.
                D().Pump();
                EXPECT_TRUE(MatchesGolden("record_update" + suffix, RECT{0, 143, 477, 587}));
                D().Click(IDCANCEL, &d);
            },
            IDCANCEL);
        Filter filter(&Frame());
        // Type and name are ticked while remark and count stay off, so one picture covers both
        // enabled and greyed fields, the greyed count showing 10.
        filter.m_filter.bByType = 1;
        filter.m_filter.bByName = 1;
        filter.m_filter.strName = L"路";
        filter.m_filter.nRecentNum = 10;
        D().OnNextDialog(Filter::kTemplate, [&](CDialog& d) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("record_filter" + suffix, RECT{0, 143, 477, 587}));
            D().Click(IDCANCEL, &d);
        });
        filter.DoModal();
    }
}
