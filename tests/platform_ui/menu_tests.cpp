// Pop-up menus: the owner's update before showing, the command posted after
// the loop, and the shown menu driven by taps.
#include "UiTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"

namespace {

class UpdatingFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    int updates = 0;
    void OnUpdateCommandUI(CCmdUI* ui) override
    {
        ++updates;
        if (ui->m_nID == 40001)
            ui->SetCheck(1);
        if (ui->m_nID == 40002)
            ui->Enable(TRUE);
        if (ui->m_nID == 40003) {
            ui->SetCheck(0);
            ui->SetText(L"Renamed");
        }
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

class MenuTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}));
    }
    UpdatingFrame frame;
};

TEST_F(MenuTest, OwnerUpdatesItemsBeforeTheMenuShowsAndTheChoiceArrivesAsACommandAfterTheLoop)
{
    UiTestDriver ui;
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(9100));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ui.OnNextMenu([&](const PopupMenuRecord& r) -> UINT {
        EXPECT_TRUE(frame.commands.empty());
        return r.items[1].enabled ? r.items[1].id : 0;
    });
    ASSERT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, 10, 300, &frame));
    EXPECT_EQ(frame.updates, 3);  // separators take no update
    const auto menus = ui.Menus();
    ASSERT_EQ(menus.size(), 1u);
    const PopupMenuRecord& r = menus[0];
    EXPECT_EQ(r.flags, TPM_LEFTALIGN | TPM_BOTTOMALIGN);
    EXPECT_EQ(r.position.y, 300);
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].text, L"第一项");
    EXPECT_TRUE(r.items[0].checked);
    EXPECT_TRUE(r.items[1].enabled);  // loaded grayed, enabled by the update
    EXPECT_TRUE(r.items[2].separator);
    EXPECT_FALSE(r.items[3].checked);
    EXPECT_EQ(r.items[3].text, L"Renamed");
    EXPECT_TRUE(frame.commands.empty());  // posted, not sent
    ui.Pump();
    EXPECT_EQ(frame.commands, (std::vector<UINT>{40002}));
}

TEST_F(MenuTest, AShownMenuTakesATapOnAnItemAndATapOutsideCancels)
{
    struct Case {
        int itemTapY;  // in the menu, or -1 for outside
        UINT expected;
    };
    for (const Case& c : {Case{2 + 13, 40001u}, Case{2 + 26 + 13, 40002u}, Case{-1, 0u}}) {
        UiTestDriver ui;
        SetPopupMenuHook(nullptr);  // show it for real
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(9100));
        // Taps queued for the open menu: posted to a helper that runs inside the menu loop.
        struct Tapper : CWnd {
            int y = 0;
            bool OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override
            {
                if (msg != WM_APP)
                    return false;
                CWnd* open = OpenPopupMenuWindow();
                RECT r{};
                if (open)
                    open->GetWindowRect(&r);
                const POINT p = y < 0 ? POINT{470, 630} : POINT{r.left + 30, r.top + y};
                InjectStylusDown(p.x, p.y);
                InjectStylusUp(p.x, p.y);
                result = 0;
                return true;
            }
        } tapper;
        tapper.y = c.itemTapY;
        ASSERT_TRUE(tapper.CreateEx(0, L"Tapper", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
        tapper.PostMessage(WM_APP);
        const BOOL chosen = menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 100, 100, &frame);
        EXPECT_EQ(static_cast<UINT>(chosen), c.expected);
        EXPECT_EQ(OpenPopupMenuWindow(), nullptr);
    }
}

// The driver's scripted choice is taken only when it is an enabled item of the
// menu that opened; otherwise the menu is cancelled and the tap that opened it
// fails with the reason.
TEST_F(MenuTest, TheDriverPicksOnlyAnEnabledItemOfTheMenuThatOpened)
{
    struct Owner : CWnd {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM wParam, LPARAM) override
        {
            commands.push_back(LOWORD(wParam));
            return TRUE;
        }
    } owner;  // without update handlers: the menu's items show as loaded
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    struct Opener : CWnd {
        CWnd* owner = nullptr;
        void OnLButtonDown(UINT, POINT) override
        {
            CMenu menu;
            menu.LoadMenu(9100);
            menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 100, 100, owner);
        }
    } opener;
    opener.owner = &owner;
    ASSERT_TRUE(opener.CreateEx(0, L"Opener", L"", WS_POPUP | WS_VISIBLE, RECT{0, 400, 100, 450}, nullptr, 0));
    UiTestDriver ui;
    auto refusal = [&](UINT id) -> std::string {
        ui.ChooseNextMenu(id);
        try {
            ui.Tap(&opener);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(refusal(40002).rfind("menu item 40002 ", 0), 0u);
    EXPECT_NE(refusal(40002).find("is greyed in the pop-up menu that opened"), std::string::npos);
    const std::string other = refusal(40999);
    EXPECT_EQ(other.rfind("command 40999 is not in the pop-up menu that opened (40001 ", 0), 0u) << other;
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(refusal(40001), "");
    ui.Pump();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{40001}));
    EXPECT_EQ(ui.UnusedMenuScripts(), 0u);
}

TEST_F(MenuTest, AShownMenuTakesTheKeysWhereverTheFocusIs)
{
    // Escape closes it; the arrows move over the items that can be chosen (wrapping,
    // passing the separator) and Enter chooses; the focused window hears none of it.
    // With no window focused (as after a start) the keys reach the menu all the same.
    struct Case {
        std::vector<UINT> keys;
        UINT expected;
    };
    for (const bool focused : {true, false})
    for (const Case& c : {Case{{VK_ESCAPE}, 0u}, Case{{VK_DOWN, VK_DOWN, VK_RETURN}, 40002u},
                          Case{{VK_UP, VK_RETURN}, 40003u}, Case{{VK_UP, VK_UP, VK_UP, VK_RETURN}, 40001u},
                          Case{{VK_RETURN, VK_ESCAPE}, 0u}}) {
        SCOPED_TRACE(focused ? "the frame focused" : "nothing focused");
        UiTestDriver ui;
        SetPopupMenuHook(nullptr);  // shown for real
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(9100));
        if (focused)
            frame.SetFocus();
        else
            ::SetFocus(0);
        ASSERT_EQ(::GetFocus() != 0, focused);
        Stepper keys({[&] {
            for (UINT vk : c.keys) {
                InjectKey(vk, 0, true);
                InjectKey(vk, 0, false);
            }
        }, [&] {
            // The keys were taken by now: a menu still open failed them, and a tap outside ends it.
            if (OpenPopupMenuWindow()) {
                ADD_FAILURE() << "the keys left the menu open";
                InjectStylusDown(kScreenWidth - 1, kScreenHeight - 1);
                InjectStylusUp(kScreenWidth - 1, kScreenHeight - 1);
            }
        }});
        keys.Start();
        const BOOL chosen = menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 100, 100, &frame);
        EXPECT_EQ(static_cast<UINT>(chosen), c.expected) << c.keys.size() << " keys";
        EXPECT_EQ(OpenPopupMenuWindow(), nullptr);
        ui.Pump();
        EXPECT_TRUE(frame.commands.empty());
    }
}

} // namespace
