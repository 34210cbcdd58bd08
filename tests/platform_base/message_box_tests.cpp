/*
 * Checks who answers a message box and what is recorded of it. A live ScriptedMessageBoxes comes
 * first, the innermost one winning; then the installed presenter; with neither, the box takes its
 * default button. Scripts and the presenter are shared by the whole process, so scripts are scoped
 * objects and the tests that replace the presenter put the previous one back.
 */
#include "platform/base/MessageBox.h"

#include "platform/base/Resources.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MessageBoxes, ScriptRecordsEveryBoxAndAnswersInOrder)
{
    ScriptedMessageBoxes script;
    script.Answer(IDCANCEL).Answer(IDYES);
    EXPECT_EQ(MessageBoxW(7, L"覆盖文件？", L"Question", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    // AfxMessageBox takes no caption, so the title set here is what the second record must show.
    SetMessageBoxTitle(L"Pelagor");
    EXPECT_EQ(AfxMessageBox(L"删除？", MB_YESNO), IDYES);
    EXPECT_EQ(script.UnusedAnswers(), 0u);

    const auto boxes = script.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, 7u);
    EXPECT_EQ(boxes[0].text, L"覆盖文件？");
    EXPECT_EQ(boxes[0].caption, L"Question");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].answer, IDCANCEL);
    EXPECT_EQ(boxes[1].caption, L"Pelagor");
    EXPECT_EQ(boxes[1].answer, IDYES);
}

TEST(MessageBoxes, AnUnansweredBoxFailsAtOnceWithItsText)
{
    ScriptedMessageBoxes script;
    try {
        MessageBoxW(0, L"卫星数不足", L"Warning", MB_OK | MB_ICONWARNING);
        // Reached only if the call returns, which would let a test go on with an answer nobody
        // chose.
        FAIL() << "an unanswered box must not return";
    } catch (const UnexpectedMessageBox& e) {
        EXPECT_NE(std::string(e.what()).find("卫星数不足"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Warning"), std::string::npos);
    }
    ASSERT_EQ(script.Boxes().size(), 1u);  // still recorded

    // The same from another thread: the failure reaches that thread, nothing hangs.
    bool thrown = false;
    // The exception must be caught inside the thread, since one leaving a thread function ends the
    // process. The join makes the plain bool readable afterwards.
    std::thread([&] {
        try {
            MessageBoxW(0, L"x", L"y", MB_OK);
        } catch (const UnexpectedMessageBox&) {
            thrown = true;
        }
    }).join();
    EXPECT_TRUE(thrown);
}

TEST(MessageBoxes, ScriptsNestAndTakePrecedenceOverThePresenter)
{
    int presented = 0;
    // Counts its calls, so the test can prove that the scripted boxes below never reach it.
    auto previous = SetMessageBoxPresenter([&](HWND, const std::wstring&, const std::wstring&, UINT) {
        ++presented;
        return IDNO;
    });
    EXPECT_EQ(MessageBoxW(0, L"p", L"c", MB_YESNO), IDNO);
    {
        ScriptedMessageBoxes outer;
        outer.Answer(IDOK);
        {
            ScriptedMessageBoxes inner;
            inner.Answer(IDRETRY);
            EXPECT_EQ(MessageBoxW(0, L"a", L"b", MB_RETRYCANCEL), IDRETRY);
        }
        // The inner script used its own answer and left IDOK queued in the outer one.
        EXPECT_EQ(MessageBoxW(0, L"a", L"b", MB_OK), IDOK);
    }
    // Only the box shown before any script existed reached the presenter.
    EXPECT_EQ(presented, 1);
    SetMessageBoxPresenter(previous);
}

TEST(MessageBoxes, HeadlessBoxesTakeTheDefaultButton)
{
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
    };
    // An empty presenter selects the headless behaviour. The button is then the first of the set
    // unless a MB_DEFBUTTON flag names another: with MB_YESNOCANCEL, the third is Cancel.
    const auto previous = SetMessageBoxPresenter({});
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxW(0, L"headless", L"test", c.type), c.answer) << c.type;
    SetMessageBoxPresenter(previous);

    // A headless run's boxes can be read back afterwards.
    const auto recent = RecentMessageBoxes();
    // The list may already hold earlier boxes, so only a minimum size is checked and the newest
    // record is the last case of the table.
    ASSERT_GE(recent.size(), std::size(cases));
    const MessageBoxRecord& last = recent.back();
    EXPECT_EQ(last.text, L"headless");
    EXPECT_EQ(last.type, MB_RETRYCANCEL);
    EXPECT_EQ(last.answer, IDRETRY);
    const auto quiet = SetMessageBoxPresenter([](HWND, const std::wstring&, const std::wstring&, UINT) { return IDOK; });
    // 150 boxes overrun the list, which must stay at 100 records.
    for (int i = 0; i < 150; ++i)
        MessageBoxW(0, L"many", L"test", MB_OK);
    SetMessageBoxPresenter(quiet);
    EXPECT_EQ(RecentMessageBoxes().size(), 100u);
}

TEST(MessageBoxes, StringIdBoxUsesTheActiveStringTable)
{
    TempDeviceRoot root;
    // Static, so the entries stay valid after the test returns; the registration is not undone
    // here.
    static const StringEntry strings[] = {{104, L"套接字初始化失败！"}};
    RegisterResourceSet({PELAGOR_RESOURCE_TABLE_VERSION, LANG_ID_CHINESE, strings, 1, nullptr, 0});
    ScriptedMessageBoxes script;
    script.Answer(IDOK);
    AfxMessageBox(104, MB_OK | MB_ICONERROR);
    EXPECT_EQ(script.Boxes().at(0).text, L"套接字初始化失败！");
}

} // namespace
