// Files others wrote: every kind of file the program reads and rewrites, in GBK,
// UTF-8 with and without its mark, CRLF, LF and CR line ends and without a last
// line end, with rows the program does not know. A load, one change and a save
// give back every row the change does not mean to change, byte for byte and in
// its place; and a file another program changed between the load and the save
// is never written over.
#include "StoredFiles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "datastore/Project.h"
#include "datastore/PropertyTemplate.h"
#include "datastore/SogLine.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/IoFaults.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "shell/settings/ParameterSet.h"
#include "tools/nav/NavEngine.h"

namespace {

// One file kind: the rows of a file as the program writes it, with rows of no
// meaning to it; the row a change is meant to change, and what it becomes.
struct FileKind {
    // Shown in the trace of a failure, and also compared as text in
    // ARefusedSaveKeepsTheChangeBesideTheFile to leave two kinds out, so a renamed kind has to be
    // renamed there too.
    const char* name;
    std::wstring file;
    // Rows carry no line ends; Render adds those of the form being tried.
    std::vector<std::wstring> rows;
    // Zero-based index into rows, counting the foreign rows as well. The expected file is rows
    // with this one entry replaced by after, so a change may touch exactly one row.
    size_t meant = 0;
    std::wstring after;
    // Reads the file as the program does; false when it could not.
    std::function<bool()> load;
    // Makes the change on what was read and saves; false when the save failed.
    std::function<bool()> changeAndSave;
};

// How another program may have written it.
struct Form {
    const char* name;
    bool utf8;
    // Render writes the three mark bytes on this flag alone, whatever utf8 says, so a form with a
    // mark must set both.
    bool mark;
    std::string lineEnd;
    bool lastLineEnd;
};

// The first entry has to stay the program's own form, GBK with CRLF: the tests that are not about
// forms use kForms[0], append rows ending in CRLF and search for a row followed by CRLF.
const Form kForms[] = {
    {"GBK, CRLF", false, false, "\r\n", true}, {"GBK, LF", false, false, "\n", true},
    {"GBK, CR", false, false, "\r", true},     {"GBK, no last line end", false, false, "\r\n", false},
    {"UTF-8 with its mark", true, true, "\r\n", true}, {"UTF-8 without a mark", true, false, "\r\n", true},
};

// Builds the bytes of a file from its rows. Both the input and the expected result come from here,
// so they differ only in the rows. {a, b} with LF gives "a\nb\n", and without a last line end
// "a\nb".
std::string Render(const std::vector<std::wstring>& rows, const Form& form)
{
    std::string bytes = form.mark ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < rows.size(); ++i) {
        bytes += form.utf8 ? WideToUtf8(rows[i]) : WideToMb(rows[i]);
        if (i + 1 < rows.size() || form.lastLineEnd)
            bytes += form.lineEnd;
    }
    return bytes;
}

// The rows of a file the program itself wrote (GBK, CRLF).
std::vector<std::wstring> RowsOf(const std::string& bytes)
{
    std::vector<std::wstring> rows;
    size_t start = 0;
    // Each pass takes the text up to the next CRLF and steps over its two bytes. For "A\r\nB\r\n"
    // the ends are found at 1 and 4 and the starts are 0, 3 and 6. Text after the last CRLF is not
    // returned.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        rows.push_back(MbToWide(bytes.substr(start, end - start)));
    return rows;
}

// Finds the index of the first row with the given beginning, for files whose row order is up to
// the writer. Without a match it records a failure and returns 0, so the caller still has an index
// it can use as long as there are rows.
size_t RowStarting(const std::vector<std::wstring>& rows, const std::wstring& start)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rfind(start, 0) == 0)
            return i;
    ADD_FAILURE() << "no row begins with " << WideToUtf8(start);
    return 0;
}

// One data file row made by the program's own formatter, with the two bytes of its line end cut
// off as Render adds its own. The id also shifts latitude and time, so id 2 gives 30.50002 and
// 200002. Two calls with the same id and remark but different names differ in the name alone,
// which is how the expected row of the data file is made.
std::wstring SogRow(int id, const std::wstring& name, const std::wstring& remark)
{
    FeatureAttributes a;
    a.id = id;
    a.name = name;
    a.remark = remark;
    a.antennaHeight = 1.5;
    a.extProperties = {L"红色"};
    SolutionRecord r;
    r.latitude = 30.5 + id * 1e-5;
    r.longitude = 114.3;
    r.height = 25;
    r.satsUsed = 12;
    r.statusText = L"Fixed";
    r.solutionType = 4;
    r.localYear = 2026;
    r.localMonth = 12;
    r.localDay = 12;
    r.gpsWeek = 2448;
    r.gpsSeconds = 200000 + id;
    std::wstring line = FormatSogLine(a, 0, r);
    return line.substr(0, line.size() - 2);
}

// Supplies the kinds to the tests below. Each call to Kinds builds new objects and new sample
// files, so nothing read in one round can leak into a round that calls it again.
class FilesOthersWrote : public StoredFilesTest {
protected:
    // Every kind, as the program writes it; made in the device root of the test.
    std::vector<FileKind> Kinds()
    {
        std::vector<FileKind> kinds;

        // Both functions of a kind hold the same shared object, so changeAndSave works on what
        // load read, and the object lives on after Kinds has returned. load must therefore run
        // first. The other kinds are built the same way.
        auto store = std::make_shared<CDataFileStore>();
        kinds.push_back({"data file",
                         L"\\Data\\Day2.sog",
                         {SogRow(1, L"界桩", L"备注"), SogRow(2, L"P2", L"x"), L"note of another program: 另一个程序",
                          SogRow(3, L"P3", L"y")},
                         1,
                         SogRow(2, L"Q2", L"x"),
                         [store] { return store->Load(L"\\Data\\Day2.sog", nullptr); },
                         [store] {
                             CFeature* f = store->FindFeatureById(2);
                             store->NoteChange(f);
                             f->attributes.name = L"Q2";
                             return store->Save();
                         }});

        auto library = std::make_shared<CCorLib>(L"\\Data", L"\\Config\\");
        kinds.push_back({"coordinate library",
                         L"\\Data\\CorLib.dat",
                         {L"P1,3000.5,500.25,10,界桩,0,2,", L"P2,3001,501,11,X,0,2,", L"### header of another program",
                          L"P3,3002,502,12,Z,0,2,"},
                         1,
                         L"P2,3001,501,11,Y,0,2,",
                         [library] { return library->Load(); },
                         [library] {
                             // The point is looked up by name and changed in a copy. nIndex is set
                             // to its place in m_AllPoints, so that ModifyPoint puts the copy back
                             // over the same entry.
                             for (size_t i = 0; i < library->m_AllPoints.size(); ++i) {
                                 CorLibPoint p = library->m_AllPoints[i];
                                 if (p.strName != L"P2")
                                     continue;
                                 p.strCode = L"Y";
                                 p.nIndex = static_cast<int32_t>(i);
                                 library->ModifyPoint(p);
                             }
                             return library->SaveAll();
                         }});

        auto filter = std::make_shared<CCorLib>(L"\\Data", L"\\Config\\");
        // The foreign rows stand between the program's own and at the end, so a writer that
        // gathered its own rows together would fail. Only one flag goes from 1 to 0; the others
        // must keep both value and place.
        kinds.push_back({"settings (the library's display filter)",
                         L"\\Config\\CorLibFilter",
                         {L"[DisplayFilterPar.bSurvey]1", L"[Other.strNote]另一个程序", L"[DisplayFilterPar.bControl]1",
                          L"[DisplayFilterPar.bInput]1", L"[DisplayFilterPar.bCalculate]1",
                          L"[DisplayFilterPar.bStakeout]1", L"[Other.nLast]7"},
                         2,
                         L"[DisplayFilterPar.bControl]0",
                         [filter] { return filter->LoadDisplayFilter(); },
                         [filter] {
                             filter->bControl = 0;
                             return filter->SaveDisplayFilter();
                         }});

        // The program's own files, made aside.
        ParameterSet defaults;
        // The sample is saved into \Made, away from the \Config file under test, so that its rows
        // are those the writer really makes. This set only serves to make the sample; the one that
        // loads and saves is created separately below.
        SetDefaultParameters(defaults);
        EXPECT_TRUE(SaveParameters(defaults, L"\\Made"));
        std::vector<std::wstring> parameterRows = RowsOf(Bytes(L"\\Made\\PublicPar"));
        // Foreign rows go in before RowStarting looks for the row to change, because an insertion
        // at index 3 moves all later rows down by one.
        parameterRows.insert(parameterRows.begin() + 3, L"[Other.strNote]另一个程序");
        parameterRows.push_back(L"[Other.nLast]7");
        auto parameters = std::make_shared<ParameterSet>();
        SetDefaultParameters(*parameters);
        kinds.push_back({"parameter set",
                         L"\\Config\\PublicPar",
                         parameterRows,
                         RowStarting(parameterRows, L"[RecordPar.dMaxPDOP]"),
                         L"[RecordPar.dMaxPDOP]7.5000000000",
                         [parameters] { return LoadParameters(*parameters, L"\\Config"); },
                         [parameters] {
                             // The value is written with ten decimals, so 7.5 has to appear as
                             // 7.5000000000 in the expected row.
                             parameters->m_RecordPar.dMaxPDOP = 7.5;
                             return SaveParameters(*parameters, L"\\Config");
                         }});

        GraphPar made;
        made.SetFilePath(L"\\Made\\GraphPar");
        // A start point and a scale are set so that the sample holds values of its own. The scale
        // is 0.5 here and 0.25 after the change, which makes the scale row the only one to differ.
        made.SetStartCor(4421309.5, 38512345.25, 52);
        made.SetScale(0.5);
        EXPECT_TRUE(made.Save());
        std::vector<std::wstring> graphRows = RowsOf(Bytes(L"\\Made\\GraphPar"));
        auto graph = std::make_shared<GraphPar>();
        graph->SetFilePath(L"\\Config\\GraphPar");
        graphRows.insert(graphRows.begin() + 1, L"[Other.strNote]另一个程序");
        graphRows.push_back(L"[Other.nLast]7");
        kinds.push_back({"map settings",
                         L"\\Config\\GraphPar",
                         graphRows,
                         RowStarting(graphRows, L"[GraphPar.dScale]"),
                         L"[GraphPar.dScale]0.2500000000",
                         [graph] { return graph->Load(); },
                         [graph] {
                             graph->SetScale(0.25);
                             return graph->Save();
                         }});

        auto templates = std::make_shared<PropertyTemplateList>();
        kinds.push_back({"attribute templates",
                         L"\\Config\\PropertyConfig.pm",
                         {L"; templates of another program", L"[PROPERTY   TITLE]颜色", L"[PROPERTY CONTENT]红色",
                          L"[PROPERTY   TITLE]Material", L"[PROPERTY CONTENT]wood", L"[PROPERTY CONTENT]glass"},
                         4,
                         L"[PROPERTY CONTENT]stone",
                         [templates] { return templates->Load(L"\\Config\\PropertyConfig.pm"); },
                         [templates] {
                             // Index 1 counts templates, not rows: the first title is 颜色 and the
                             // second Material. The options are cleared and entered again as stone
                             // and glass, so wood in row 4 becomes stone, while glass in row 5 is
                             // the same as before and must keep its bytes.
                             PropertyTemplate* material = templates->GetAt(1);
                             material->ClearOptions();
                             material->AddOption(L"stone");
                             material->AddOption(L"glass");
                             std::wstring kept;  // the program keeps its own templates beside a refusing file
                             return templates->Save(L"\\Config\\PropertyConfig.pm", nullptr, &kept);
                         }});

        auto backgrounds = std::make_shared<BackgroundFileList>();
        kinds.push_back({"background list",
                         L"\\Config\\BackGroundFileConfig.pcg",
                         {L"1,\\Storage Card\\Maps\\中文.dxf,", L"0,\\Storage Card\\Maps\\roads.shp,",
                          L"# list of another program", L"1,\\Storage Card\\Maps\\c.dxf,"},
                         1,
                         L"1,\\Storage Card\\Maps\\roads.shp,",
                         [backgrounds] { return ReadBackgroundSetFile(*backgrounds, L"\\Config\\BackGroundFileConfig.pcg"); },
                         [backgrounds] {
                             // The second item is the one for roads.shp, stored as 0. Setting it
                             // to 1 changes the first character of its row and nothing else.
                             backgrounds->items[1].enabled = 1;
                             std::wstring kept;  // and its own lists
                             return WriteBackgroundSetFile(*backgrounds, L"\\Config\\BackGroundFileConfig.pcg", nullptr,
                                                           &kept);
                         }});

        auto project = std::make_shared<CProject>();
        kinds.push_back({"project",
                         L"\\Day2.plp",
                         {L"[ProjectInfo.strFullPathName]\\Day2.plp", L"[ProjectInfo.strCreateDateTime]2026-12-12 9:5:7",
                          L"[Other.strNote]另一个程序", L"[ProjectInfo.strOperate]测量员", L"[ProjectInfo.strRemark]old",
                          L"[ProjectInfo.strDataFileName]Day2.sog", L"[Other.nLast]7"},
                         4,
                         L"[ProjectInfo.strRemark]new",
                         [project] { return project->LoadInfo(L"\\Day2.plp"); },
                         [project] {
                             project->info.strRemark = L"new";
                             // No path is given here, so the save has to go to the file that
                             // LoadInfo read; the tests look for the result there.
                             return project->StoreInfo();
                         }});
        return kinds;
    }
};

// Tries eight kinds in six forms, 48 rounds of load, change and save. The result must keep the
// encoding, the mark, the line ends and even a missing last line end, since it is compared with
// the changed rows rendered in the same form.
TEST_F(FilesOthersWrote, EveryRowNotMeantToChangeComesBackByteForByte)
{
    ScriptedMessageBoxes boxes;
    for (const Form& form : kForms) {
        // Called anew for every form, so each round starts with objects that have not loaded or
        // saved anything yet.
        for (const FileKind& kind : Kinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + form.name);
            const std::string before = Render(kind.rows, form);
            Put(kind.file, before);
            ASSERT_TRUE(kind.load());
            ASSERT_TRUE(kind.changeAndSave());
            std::vector<std::wstring> rows = kind.rows;
            rows[kind.meant] = kind.after;
            EXPECT_EQ(Bytes(kind.file), Render(rows, form));
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Another writer is played by changing the file between load and save. The save must report
// failure and leave the other writer's bytes as they are, for each kind and both sorts of change.
TEST_F(FilesOthersWrote, AFileAnotherProgramChangedSinceTheReadIsNeverOverwritten)
{
    const struct {
        const char* what;
        std::function<std::string(std::string)> change;
    } changes[] = {
        {"a row appended", [](std::string bytes) { return bytes + "appended by another program\r\n"; }},
        {"a byte changed in place", [](std::string bytes) {
             // The middle byte becomes Q, or R if it was Q already, so it differs in every case
             // while the length stays the same. A check of the file size alone would not notice
             // this change.
             bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'Q' ? 'R' : 'Q';
             return bytes;
         }},
    };
    for (const auto& c : changes) {
        for (const FileKind& kind : Kinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
            ScriptedMessageBoxes boxes;
            // An answer is laid ready in case the program shows a box of its own about the
            // refusal; kinds that only return false need none.
            boxes.Answer(IDOK);
            Put(kind.file, Render(kind.rows, kForms[0]));
            ASSERT_TRUE(kind.load());
            // Taken from the file after the load, so the object under test still holds the earlier
            // state when it tries to save.
            const std::string theirs = c.change(Bytes(kind.file));
            Put(kind.file, theirs);
            EXPECT_FALSE(kind.changeAndSave());
            EXPECT_EQ(Bytes(kind.file), theirs);
            // Where the program says so itself, it names the file.
            for (const MessageBoxRecord& box : boxes.Boxes())
                EXPECT_NE(box.text.find(DeviceFileName(kind.file)), std::wstring::npos) << WideToUtf8(box.text);
        }
    }
}

// Every file the program rewrites from what it holds, besides the data file and
// the coordinate library (whose callers keep their changes beside them): a save
// that is refused (a read-only file, a file another program changed since it was
// read) writes nothing over the file and keeps the change in a copy beside it;
// where even the copy cannot be written (a read-only folder, a full card) the
// file still stays as it was.
TEST_F(FilesOthersWrote, ARefusedSaveKeepsTheChangeBesideTheFile)
{
    // These kinds are built once and used again for every refusal, so an object keeps the change
    // of the round before until load reads the file again.
    std::vector<FileKind> kinds;
    // The names are compared as std::string because comparing two char pointers would compare
    // addresses. The kinds are moved out of a temporary list that nobody else uses.
    for (FileKind& kind : Kinds())
        if (kind.name != std::string("data file") && kind.name != std::string("coordinate library"))
            kinds.push_back(std::move(kind));
    auto nav = std::make_shared<CNavEngine>();
    nav->SetSettingsPath(L"\\Config\\PelagorNavPar");
    kinds.push_back({"navigation settings",
                     L"\\Config\\PelagorNavPar",
                     {L"[NavShowInfoConfig.n_1_Left]1", L"[NavShowInfoConfig.n_1_Right]2", L"[Other.strNote]另一个程序",
                      L"[NavStaketoutPointOption.dPromptRange]1.0000000000"},
                     3,
                     L"[NavStaketoutPointOption.dPromptRange]2.5000000000",
                     [nav] { return nav->LoadSettings(); },
                     [nav] {
                         nav->m_NavStaketoutPointOption.dPromptRange = 2.5;
                         // Both are only places for the call to write to. The test does not look
                         // at them but at the files on the device.
                         std::wstring reason, copy;
                         return nav->SaveSettings(&reason, &copy);
                     }});
    auto options = std::make_shared<PropertyTemplate>();
    kinds.push_back({"attribute option list",
                     L"\\Config\\PelagorProperty.txt",
                     {L"红色", L"wood"},
                     1,
                     L"stone",
                     [options] {
                         // The list is emptied before the import because the same object serves
                         // every refusal; otherwise options from the round before could still be
                         // in it.
                         options->ClearOptions();
                         return options->ImportOptions(L"\\Config\\PelagorProperty.txt");
                     },
                     [options] {
                         options->ClearOptions();
                         options->AddOption(L"红色");
                         options->AddOption(L"stone");
                         std::wstring reason, copy;
                         return options->ExportOptions(L"\\Config\\PelagorProperty.txt", &reason, &copy);
                     }});

    // Declared outside the table because the fault must outlast the function that sets it up. The
    // "full card" entry fills it through a reference, and it stays in force during the save until
    // the loop resets it.
    std::unique_ptr<IoFaultInjector> faults;
    const struct {
        const char* what;
        bool kept;  // whether a copy beside the file can be written
        // Called between load and save, to bring about the condition under which the save has to
        // be refused.
        std::function<void(const std::wstring& file)> refuse;
    } refusals[] = {
        {"read-only file", true, [](const std::wstring& file) { SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY); }},
        {"a row appended by another program", true,
         [this](const std::wstring& file) { Put(file, Bytes(file) + "appended by another program\r\n"); }},
        {"a byte changed in place", true,
         [this](const std::wstring& file) {
             std::string bytes = Bytes(file);
             bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'Q' ? 'R' : 'Q';
             Put(file, bytes);
         }},
        {"read-only folder", false,
         [](const std::wstring& file) { SetFileAttributesW(DeviceParent(file), FILE_ATTRIBUTE_READONLY); }},
        {"full card", false,
         [&faults](const std::wstring&) {
             faults = std::make_unique<IoFaultInjector>();
             // The failure is set at byte 0, so not even the beginning of a copy can be written.
             faults->FailAtByte(0);
         }},
    };
    for (const auto& r : refusals) {
        for (const FileKind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + r.what);
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            Put(kind.file, Render(kind.rows, kForms[0]));
            // The name the copy is expected to get, worked out while it is still free. The check
            // that nothing exists there keeps a leftover of an earlier round from passing as this
            // round's copy.
            const std::wstring copy = FreeNameBeside(kind.file, L"-edited", L"");
            ASSERT_EQ(GetFileAttributesW(copy), INVALID_FILE_ATTRIBUTES);
            ASSERT_TRUE(kind.load());
            r.refuse(kind.file);
            // Read after the refusal is set up, because two of the refusals change the file
            // themselves; those bytes, not the ones loaded, must survive.
            const std::string theirs = Bytes(kind.file);
            EXPECT_FALSE(kind.changeAndSave());
            // All conditions are lifted, whichever one was set, before the results are checked.
            // The next round has to write its sample to the same path, and a fault or attribute
            // left behind would get in its way.
            faults.reset();
            SetFileAttributesW(DeviceParent(kind.file), FILE_ATTRIBUTE_NORMAL);
            SetFileAttributesW(kind.file, FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(Bytes(kind.file), theirs);
            if (r.kept) {
                const std::string kept = Bytes(copy);
                // The line end is part of the search, so the changed value must close its row: a
                // row that merely begins with the same text, such as one with further digits, does
                // not count.
                EXPECT_NE(kept.find(WideToMb(kind.after) + "\r\n"), std::string::npos) << kept;
                // The box, where the program shows one itself, says where.
                for (const MessageBoxRecord& box : boxes.Boxes())
                    EXPECT_NE(box.text.find(copy), std::wstring::npos) << WideToUtf8(box.text);
                // Another program's change to the copy is not written over either:
                // the next refusal of the run keeps the change in a new copy.
                const std::string theirCopy = kept + "edited by another program\r\n";
                Put(copy, theirCopy);
                // The first copy now exists, so the next free name must be another one. If both
                // were the same, the checks below could not tell the two copies apart.
                const std::wstring second = FreeNameBeside(kind.file, L"-edited", L"");
                ASSERT_NE(second, copy);
                SetFileAttributesW(kind.file, FILE_ATTRIBUTE_READONLY);
                boxes.Answer(IDOK);
                // Saved a second time without loading again, so the change comes from what the
                // object still holds after its first refusal.
                EXPECT_FALSE(kind.changeAndSave());
                SetFileAttributesW(kind.file, FILE_ATTRIBUTE_NORMAL);
                EXPECT_EQ(Bytes(copy), theirCopy);
                EXPECT_NE(Bytes(second).find(WideToMb(kind.after) + "\r\n"), std::string::npos) << Bytes(second);
                if (!boxes.Boxes().empty()) {
                    // Only the latest box is looked at, since an earlier one belongs to the first
                    // refusal and names the first copy.
                    EXPECT_NE(boxes.Boxes().back().text.find(second), std::wstring::npos)
                        << WideToUtf8(boxes.Boxes().back().text);
                }
                DeleteFileW(second);
            } else {
                // Where no copy can be written, no empty or partial one may be left behind either.
                EXPECT_EQ(GetFileAttributesW(copy), INVALID_FILE_ATTRIBUTES);
            }
            // Frees the name again, so that the next refusal of this kind starts without a copy
            // beside the file.
            DeleteFileW(copy);
        }
    }
}

}  // namespace
