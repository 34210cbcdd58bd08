// The status line and the sub-menu bar in Chinese and in English: their texts,
// the main menu and the status menu as a person opens them, enable states, and
// golden pictures of the two rows.
#include "AppTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "receiver/link/LinkStatusTable.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"

namespace {
struct LanguageTexts {
    LANGID lang;
    const char* name;
    const wchar_t* status;          // the status section
    const wchar_t* project;         // the project section
    const wchar_t* none;            // no fix, before the first and in a fix without a position alike
    const wchar_t* disconnect;      // link label at start with external corrections
    const wchar_t* portClosed;
    std::vector<std::wstring> mainMenu;
    const wchar_t* externalData;    // item of the status menu
};

const LanguageTexts kLanguages[] = {
    {LANG_ID_CHINESE, "Chinese", L"状态", L"项目", L"无解", L"断开", L"端口已关闭",
     {L"地图", L"项目", L"导航", L"状态", L"设置", L"工具", L"退出"}, L"外部数据"},
    {LANG_ID_ENGLISH, "English", L"Status", L"Project", L"None", L"Disconnect", L"Port is Closed",
     {L"Map", L"Project", L"Navigation", L"Status", L"Setup", L"Tool", L"Exit"}, L"External Data"},
};

void PrintTo(const LanguageTexts& t, std::ostream* os) { *os << t.name; }

class TextsTest : public AppTest, public ::testing::WithParamInterface<LanguageTexts> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterStandInViews();
        UseLanguage(GetParam().lang);
        Start();
    }
    std::wstring TopText(int id) { return Frame().TopView()->GetDlgItem(id)->GetWindowText(); }
};

std::vector<std::wstring> ItemTexts(const PopupMenuRecord& menu)
{
    std::vector<std::wstring> texts;
    for (const auto& item : menu.items)
        if (!item.separator)
            texts.push_back(item.text);
    return texts;
}
}  // namespace

TEST_P(TextsTest, StatusLineTexts)
{
    const LanguageTexts& t = GetParam();
    EXPECT_EQ(TopText(IDC_TOP_MENU), t.status);
    EXPECT_EQ(TopText(IDC_TOP_STATUS), t.none);
    EXPECT_EQ(TopText(IDC_TOP_RESIDUAL), L"999");
    EXPECT_EQ(TopText(IDC_TOP_SATS), L"0");
    EXPECT_EQ(TopText(IDC_TOP_LINK), t.disconnect);

    HWND top = Frame().TopView()->GetSafeHwnd();
    const struct {
        int type;
        std::wstring link;
    } links[] = {{1, t.portClosed}, {0, L"SBAS"}, {2, L"NONE"}, {7, L"NONE"}};  // 7 leaves the text
    for (const auto& l : links) {
        Frame().m_params.m_RealtimePar.nRealtimeType = l.type;
        ::SendMessageW(top, UM_LINKSTATE, 0, 0);
        EXPECT_EQ(TopText(IDC_TOP_LINK), l.link) << l.type;
    }
}

TEST_P(TextsTest, MainMenuAndStatusMenuAsOpenedByTaps)
{
    const LanguageTexts& t = GetParam();
    UiTestDriver driver;
    driver.ChooseNextMenu(ID_MAIN_PROJECT);
    driver.Click(IDC_TOP_MENU, Frame().TopView());
    driver.Pump();
    ASSERT_EQ(driver.Menus().size(), 1u);
    EXPECT_EQ(ItemTexts(driver.Menus()[0]), t.mainMenu);
    EXPECT_EQ(TopText(IDC_TOP_MENU), t.project);
    EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), 21);
    EXPECT_TRUE(driver.Visible(IDC_SUB_PROJECT, Frame().SubMenuView()));
    EXPECT_FALSE(driver.Visible(IDC_SUB_STATUS, Frame().SubMenuView()));

    // Back to the status section, then its own menu: "External Data" follows the correction type.
    for (int type : {1, 0}) {
        Frame().m_params.m_RealtimePar.nRealtimeType = type;
        driver.ChooseNextMenu(ID_MAIN_STATUS);
        driver.Click(IDC_TOP_MENU, Frame().TopView());
        driver.Pump();
        driver.ChooseNextMenu(ID_STATUS_POSITION);
        driver.Click(IDC_SUB_STATUS, Frame().SubMenuView());
        driver.Pump();
        const PopupMenuRecord statusMenu = driver.Menus().back();
        ASSERT_EQ(statusMenu.items.size(), 7u);
        EXPECT_EQ(statusMenu.items[3].text, t.externalData);
        EXPECT_EQ(statusMenu.items[3].enabled, type == 1) << type;
        EXPECT_TRUE(statusMenu.items[0].enabled) << "Skyplot";
        EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), 45);
    }
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
    EXPECT_EQ(driver.UnexpectedMenus(), 0u);
}

TEST_P(TextsTest, GoldenPictureOfTheRows)
{
    PumpUntilIdle();
    EXPECT_TRUE(MatchesGolden(std::string("rows_") + GetParam().name + ".png", RECT{0, 50, 480, 140}));
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TextsTest, AboutCommandShowsTheAboutDialog)
{
    UiTestDriver driver;
    std::wstring caption;
    driver.OnNextDialog(100, [&](CDialog& d) {
        caption = d.GetWindowText();
        d.EndDialog(IDOK);
    });
    Frame().SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(caption, GetParam().lang == LANG_ID_ENGLISH ? L"About Pelagor" : L"关于Pelagor");
}

// What a caster or the modem answers reaches the link page and the status line
// in the program's language.
TEST_P(TextsTest, LinkStatusTextsInTheLanguage)
{
    const bool english = GetParam().lang == LANG_ID_ENGLISH;
    struct Case {
        const wchar_t* line;
        const wchar_t *en, *zh;  // long text, then short text
        const wchar_t *enShort, *zhShort;
    } cases[] = {
        {L"DATA TRANS", L"Data Transmit...", L"数据传输中...", L"Data Trans", L"数据传输"},
        {L"HTTP/1.0 401 Unauthorized", L"Error ID or Password, or the ID is used!", L"用户名或密码错误，或该用户名已被使用！",
         L"Pw Error", L"密码错误"},
        {L"ERROR: 5", L"TCP Connect Timeout,Maybe IP or Port is Wrong!", L"TCP连接超时，可能IP或端口错误！", L"Timeout",
         L"超时"},
        // No short entry in the table: the literal stays in either language.
        {L"ERROR: 25", L"Domain Name Parse Unknow Error!", L"域名解析未知错误！", L"ERROR25", L"ERROR25"},
    };
    CLinkStatusTable table;
    for (const auto& c : cases) {
        LinkStatusEntry e;
        ASSERT_TRUE(LookupLinkStatus(table, c.line, e)) << c.line;
        EXPECT_EQ(e.longMessage, english ? c.en : c.zh) << c.line;
        EXPECT_EQ(e.shortMessage, english ? c.enShort : c.zhShort) << c.line;
    }
}
