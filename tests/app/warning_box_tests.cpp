// The Warning boxes that say a write failed or a damaged file was found, or what
// became of changes a file would not take, as they show in each language: every
// line of the text inside the box.
#include "AppTestEnv.h"

#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/MessageBoxWindow.h"

namespace {
struct Box {
    const char* name;
    UINT id;
    const wchar_t* first;
    const wchar_t* second;
};
// The failed writes' boxes (8450-8454) are all of one shape: the first stands for them.
const Box kBoxes[] = {
    {"failed_write", 8450, L"\\Application Data\\PLProject\\Config\\GraphPar: write: No space left on device", nullptr},
    {"settings_damaged", 8455, L"\\Windows\\Registry.dat", L"\\Windows\\Registry.dat.damaged"},
    {"lines_not_read", 8551, L"\\Application Data\\PLProject\\Data\\PLProject.sog", nullptr},
    {"project_file_mended", 8457, L"\\Application Data\\PLProject\\PLProject.plp",
     L"\\Application Data\\PLProject\\PLProject.plp.damaged"},
    // A rewrite refused: the changes kept beside the file, or lost.
    {"changes_kept_beside", 6855,
     L"\\Application Data\\PLProject\\Data\\PLProject.sog: another program changed it since it was read; it "
     L"was not overwritten",
     L"\\Application Data\\PLProject\\Data\\PLProject-edited.sog"},
    {"changes_lost", 6856, L"\\Application Data\\PLProject\\Data\\PLProject.sog: write: No space left on device",
     nullptr},
};
}  // namespace

TEST_F(AppTest, WarningBoxesOfFailedWritesAndDamagedFiles)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        UseLanguage(lang);
        for (const Box& b : kBoxes) {
            SCOPED_TRACE(b.name);
            const std::wstring format = LoadStringW(b.id);
            ASSERT_FALSE(format.empty());
            // A failed write's reason goes on its own line, as the callers put it.
            const std::wstring first = b.id == 8450 || b.id == 6855 || b.id == 6856 ? MessageOnLines(b.first) : b.first;
            // The box of lines not read gives their number after the file.
            const std::wstring text = b.second     ? FormatW(format.c_str(), first.c_str(), b.second)
                                      : b.id == 8551 ? FormatW(format.c_str(), first.c_str(), 12)
                                                     : FormatW(format.c_str(), first.c_str());
            CMessageBoxDialog box(0, text, L"Warning", MB_OK | MB_ICONWARNING);
            ASSERT_TRUE(box.Create(0));
            box.ShowWindow(SW_SHOW);
            PumpUntilIdle();
            RECT where{};
            box.GetWindowRect(&where);
            EXPECT_TRUE(MatchesGolden(std::string("warning_") + b.name + (lang == LANG_ID_ENGLISH ? "_en" : "_zh") + ".png",
                                      where));
            box.DestroyWindow();
            PumpUntilIdle();
        }
    }
}
