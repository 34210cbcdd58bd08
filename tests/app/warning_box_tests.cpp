// The Warning boxes that say a write failed or a damaged file was found, or what
// became of changes a file would not take, as they show in each language: every
// line of the text inside the box.
#include "AppTestEnv.h"

#include "datastore/DataFileStore.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/IoFaults.h"
#include "platform/base/SafeWrite.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/MessageBoxWindow.h"
#include "shell/app/MainFrame.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <memory>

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

namespace {
// The text with every device path taken out (a path runs from its backslash, or
// from the default project's folder, which the program names without one, to the
// end of its line or to the ':' after it).
std::wstring WithoutPaths(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\' && text.compare(i, 17, L"Application Data\\") != 0) {
            out.push_back(text[i]);
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] != L'\r' && text[i + 1] != L'\n' && text[i + 1] != L':' &&
               text[i + 1] != L'\uFF1A')
            ++i;
    }
    return out;
}
}  // namespace

// Every way a save is refused (a read-only file or folder, a full card, a file
// that another program changed since it was read, by a line added or by a byte
// at the same size) met by the settings, the data file's rewrite and the
// project's log: in Chinese no text of theirs holds an English word (the paths
// aside); in English they read as they always have.
TEST_F(AppTest, RefusedSavesSpeakTheProgramsLanguage)
{
    const std::wstring folder = L"\\Application Data\\PLProject";
    const std::wstring settings = folder + L"\\Config\\PublicPar";
    const std::wstring data = folder + L"\\Data\\PLProject.sog";
    const std::wstring log = folder + L"\\PLProject.log";
    struct Refusal {
        const char* name;
        std::function<void(const std::wstring& file)> apply;
    };
    std::unique_ptr<IoFaultInjector> faults;
    const Refusal refusals[] = {
        {"read-only file", [](const std::wstring& file) { SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY); }},
        {"read-only folder",
         [](const std::wstring& file) { SetFileAttributesW(DeviceParent(file), FILE_ATTRIBUTE_READONLY); }},
        {"full card", [&](const std::wstring&) { faults = std::make_unique<IoFaultInjector>(), faults->FailAtByte(0); }},
        {"a line added",
         [&](const std::wstring& file) { WriteDeviceFile(file, ReadDeviceFile(file) + "[Other.nKey]1\r\n"); }},
        {"a byte changed", [&](const std::wstring& file) {
             std::string bytes = ReadDeviceFile(file);
             bytes[bytes.size() - 4] = bytes[bytes.size() - 4] == '7' ? '8' : '7';
             WriteDeviceFile(file, bytes);
         }},
        // Errors the tables have no row for: said by their number, in the program's language.
        {"exec format error", [&](const std::wstring&) { faults = std::make_unique<IoFaultInjector>(), faults->FailAtByte(0, ENOEXEC); }},
        {"bad message", [&](const std::wstring&) { faults = std::make_unique<IoFaultInjector>(), faults->FailAtByte(0, EBADMSG); }},
        {"no data available", [&](const std::wstring&) { faults = std::make_unique<IoFaultInjector>(), faults->FailAtByte(0, ENODATA); }},
    };
    auto undo = [&](const std::wstring& file, const std::string& bytes) {
        faults.reset();
        SetFileAttributesW(DeviceParent(file), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
        WriteDeviceFile(file, bytes);
    };

    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        UseLanguage(lang);
        boxes_->Answer(IDOK);
        Start();
        CDataFileStore& store = Frame().m_dataFile;
        for (const wchar_t* name : {L"P1", L"P2"}) {
            if (store.GetFeatureCount() == 2)
                break;  // stored at the first start
            FeatureAttributes point;
            point.name = name;
            ASSERT_TRUE(store.CreateFeature(point, nullptr));
            ASSERT_TRUE(store.epochBuffer.AddEpoch(ReceivedFix(39.9, 116.4, 50), false));
            ASSERT_TRUE(store.AppendCurrentFeature(true));
        }
        std::vector<std::wstring> said;  // every text a box showed, or a rewrite's refusal gives for its box
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.name);
            // The settings: each change is saved at once.
            {
                const std::string bytes = ReadDeviceFile(settings);
                ScriptedMessageBoxes boxes;
                boxes.Answer(IDOK);
                r.apply(settings);
                Frame().m_params.m_RecordPar.AntPar.dHgt += 0.5;
                EXPECT_FALSE(Frame().SaveParameters());
                undo(settings, bytes);
                Frame().LoadParameters();
                ASSERT_EQ(boxes.Boxes().size(), 1u);
                said.push_back(boxes.Boxes()[0].text);
            }
            // The data file: a record deleted, the rewrite refused, the changes kept beside.
            {
                const std::string bytes = ReadDeviceFile(data);
                ASSERT_TRUE(store.Load(data, &Frame().m_graph));
                ASSERT_EQ(store.GetFeatureCount(), 2);
                store.DeleteFeature(store.GetFeature(0));
                r.apply(data);
                EXPECT_FALSE(store.Save());
                said.push_back(store.LastWriteError());
                if (store.SaveCopyBeside().empty())
                    said.push_back(store.LastWriteError());
                undo(data, bytes);
                ASSERT_TRUE(store.Load(data, &Frame().m_graph));
            }
            // The files the program keeps from what it holds, each with its own box.
            const struct {
                const char* name;
                std::wstring file;
                std::function<void()> save;
            } siblings[] = {
                {"map settings", Frame().m_graphPar.GetFilePath(),
                 [&] {
                     Frame().m_graphPar.SetScale(Frame().m_graphPar.GetScale() * 2);
                     Frame().m_graphPar.Save();
                 }},
                {"project file", Frame().m_project.info.strFullPathName,
                 [&] {
                     Frame().m_project.info.strRemark += L"x";
                     Frame().m_project.StoreInfo();
                 }},
                {"last project", CMainFrame::LastProjectFilePath(),
                 [&] { Frame().SaveLastProject(Frame().m_project.info.strFullPathName); }},
                {"background list", Frame().m_project.strBackgroundSetFile,
                 [&] {
                     Frame().m_backgroundFiles.items.push_back({});
                     Frame().m_backgroundFiles.items.back().enabled = 1;
                     Frame().m_backgroundFiles.items.back().path = L"\\Maps\\plan.dxf";
                     Frame().SaveBackgroundList(Frame().m_backgroundFiles, Frame().m_project.strBackgroundSetFile);
                 }},
                {"coordinate system", Frame().m_project.strFolder + L"\\" + Frame().m_project.strName + L".par",
                 [&] {
                     CoordSysParams changed = Frame().m_project.coordSysFile.Params();
                     changed.CorSysName += L"x";
                     Frame().ApplyCoordSys(changed);
                 }},
                {"attribute templates", Frame().m_project.strTemplateFile,
                 [&] {
                     auto added = std::make_unique<PropertyTemplate>();
                     added->strTitle = L"Material";
                     added->AddOption(L"wood");
                     Frame().m_project.templates.Add(std::move(added));
                     Frame().SaveTemplates(0);
                 }},
            };
            for (const auto& s : siblings) {
                SCOPED_TRACE(s.name);
                ScriptedMessageBoxes boxes;
                for (int i = 0; i < 6; ++i)
                    boxes.Answer(IDOK);
                s.save();  // there, and as the program last wrote it
                ASSERT_TRUE(boxes.Boxes().empty()) << WideToMb(boxes.Boxes()[0].text);
                const std::string bytes = ReadDeviceFile(s.file);
                r.apply(s.file);
                s.save();
                undo(s.file, bytes);
                s.save();  // and once more where nothing refuses it
                ASSERT_FALSE(boxes.Boxes().empty());
                for (const MessageBoxRecord& box : boxes.Boxes())
                    said.push_back(box.text);
                // Where the changes are, when a copy could be made beside the file.
                const std::wstring copy = FreeNameBeside(s.file, L"-edited", L"");
                if (GetFileAttributesW(copy) != INVALID_FILE_ATTRIBUTES) {
                    EXPECT_NE(boxes.Boxes()[0].text.find(copy), std::wstring::npos) << WideToMb(boxes.Boxes()[0].text);
                    DeleteFileW(copy);
                }
            }
            // The project's log: appended, so only what keeps a line out is refused.
            {
                const std::string bytes = ReadDeviceFile(log);
                ScriptedMessageBoxes boxes;
                boxes.Answer(IDOK);
                r.apply(log);
                Frame().m_project.WriteLog(L"walk\r\n");
                undo(log, bytes);
                for (const MessageBoxRecord& box : boxes.Boxes())
                    said.push_back(box.text);
            }
        }
        if (lang == LANG_ID_CHINESE) {
            for (const std::wstring& text : said) {
                const std::wstring words = WithoutPaths(text);
                EXPECT_TRUE(std::none_of(words.begin(), words.end(), [](wchar_t c) { return c < 0x80 && std::iswalpha(c); }))
                    << WideToMb(text);
            }
        } else {
            std::wstring all;
            for (const std::wstring& text : said)
                all += text + L"\n";
            for (const wchar_t* english :
                 {L"The settings could not be saved:\r\n", L"not a writable file", L"the file is read-only",
                  L"cannot create a temporary file: Permission denied", L"write failed: No space left on device",
                  L"another program changed it since it was read; it was not overwritten",
                  L"The project's operation log could not be written:\r\n", L"They are kept in\r\n",
                  L"The changes are kept in\r\n", L"system error 8 (Exec format error)"})
                EXPECT_NE(all.find(english), std::wstring::npos) << WideToMb(english) << "\n" << WideToMb(all);
        }
        Stop();
    }
}
