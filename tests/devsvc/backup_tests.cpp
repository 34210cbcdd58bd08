// Backup profiles: real files in the device root backed up, changed, restored;
// the profile list and the auto-restore profile; each failure as its status.
#include "DeviceFixture.h"

#include <OrvelVantrik/Restorix.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace R = OrvelVantrik::Restorix;
namespace fs = std::filesystem;

namespace {

// The service is built with the fixture object, before SetUp chooses the device root, and
// destroyed after TearDown has removed it. Constructing it must therefore not depend on files in
// that root.
class BackupTest : public DeviceTest {
protected:
    // Takes the device path without its leading separator and with forward slashes: an absolute
    // right-hand side would replace root_ and lead out of the temporary folder.
    fs::path Host(const std::string& devicePath) const { return fs::path(root_) / devicePath; }
    void Write(const std::string& devicePath, const std::string& bytes) const
    {
        fs::create_directories(Host(devicePath).parent_path());
        std::ofstream(Host(devicePath), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& devicePath) const
    {
        std::ifstream in(Host(devicePath), std::ios::binary);
        // The marker keeps an absent file apart from an empty one, which reads as an empty string.
        if (!in)
            return "<missing>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    R::RestorixService service;
};

}  // namespace

TEST_F(BackupTest, FilesBackedUpChangedAndRestoredAreAsBefore)
{
    // The explicit length keeps the bytes after the null, which a plain C string would drop. The
    // literal is split so that the E of End does not become part of the hex escape before it.
    const std::string binary("line\n\0\x01\xff" "End\n", 10);
    Write("My Documents/notes.txt", "first notes\r\n");
    Write("My Documents/Survey/points.bin", binary);
    Write("Jobs/site.dat", "site 1");
    Write("Jobs/other.dat", "not included");

    R::Profile p;
    EXPECT_EQ(p.GetFilename(), L"\\Restorix\\Default.rxp");
    EXPECT_EQ(p.GetName(), L"Default");
    p.SetName(L"Field day");
    EXPECT_EQ(p.GetFilename(), L"\\Restorix\\Field day.rxp");
    p.SetContent(R::ContentIncludeList);
    // The include list is kept in device form: Jobs/site.dat comes back as \Jobs\site.dat, with
    // backslashes and a leading one added. The two My Documents files are not on the list and are
    // still restored below.
    p.SetFilesToInclude({L"Jobs/site.dat"});
    EXPECT_EQ(p.GetFilesToInclude(), std::vector<std::wstring>{L"\\Jobs\\site.dat"});
    service.BackUpProfile(p);
    ASSERT_TRUE(fs::exists(Host("Restorix/Field day.rxp")));

    // The changes cover a file overwritten, one deleted and one grown. site.dat goes from 6 to 26
    // bytes, so a restore that wrote over it without truncating would leave a tail behind "site
    // 1".
    Write("My Documents/notes.txt", "overwritten");
    fs::remove(Host("My Documents/Survey/points.bin"));
    Write("Jobs/site.dat", "site 2, longer than before");
    Write("Jobs/other.dat", "changed too");
    service.RestoreProfile(p);
    EXPECT_EQ(Read("My Documents/notes.txt"), "first notes\r\n");
    EXPECT_EQ(Read("My Documents/Survey/points.bin"), binary);
    EXPECT_EQ(Read("Jobs/site.dat"), "site 1");
    EXPECT_EQ(Read("Jobs/other.dat"), "changed too");  // never in the profile

    // The listed profile carries what was saved.
    const auto all = service.GetAllProfiles();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].GetName(), L"Field day");
    EXPECT_EQ(all[0].GetContent(), R::ContentIncludeList);
    EXPECT_EQ(all[0].GetFilesToInclude(), std::vector<std::wstring>{L"\\Jobs\\site.dat"});

    service.SetActiveAutoRestoreProfile(p);
    EXPECT_EQ(service.GetActiveAutoRestoreProfile().GetFilename(), L"\\Restorix\\Field day.rxp");
    // The profile is removed while it is the auto-restore choice, so that choice has to go with
    // it: the last check expects kNotFound rather than the path of a deleted file.
    service.RemoveProfile(p);
    EXPECT_FALSE(fs::exists(Host("Restorix/Field day.rxp")));
    EXPECT_TRUE(service.GetAllProfiles().empty());
    EXPECT_EQ(ThrownStatus([&] { service.GetActiveAutoRestoreProfile(); }), OvtSdkStatus::kNotFound);
}

TEST_F(BackupTest, SettingsProfileBringsBackTheDeviceSettingsAndKeepsTheProfileList)
{
    ASSERT_TRUE(OvtSim::SetValue("system", "UserSuppliedMachineName", L"Rover 7"));
    R::Profile settings;
    settings.SetFilename(L"\\Flash Disk\\settings.rxp");
    settings.SetProfileType(R::ProfileTypeSettings);
    service.BackUpProfile(settings);
    ASSERT_TRUE(OvtSim::SetValue("system", "UserSuppliedMachineName", L"Renamed"));
    // Backed up after the settings were saved, so the saved settings cannot contain it. A restore
    // that put the old profile list back with the rest would lose Later.rxp.
    R::Profile later;
    later.SetName(L"Later");
    service.BackUpProfile(later);
    service.RestoreProfile(settings);
    EXPECT_EQ(OvtSim::GetValue("system", "UserSuppliedMachineName"), L"Rover 7");
    // Restoring settings does not forget a profile made after them.
    EXPECT_EQ(OvtSim::BackupProfiles(),
              (std::vector<std::wstring>{L"\\Flash Disk\\settings.rxp", L"\\Restorix\\Later.rxp"}));
}

TEST_F(BackupTest, ListingMoreProfilesThanTheFirstBufferHolds)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 8; i++) {
        R::Profile p;
        p.SetName(L"P" + std::to_wstring(i));
        p.SetProfileType(R::ProfileTypeAll);
        service.BackUpProfile(p);
        names.push_back(p.GetName());
    }
    const auto all = service.GetAllProfiles();
    ASSERT_EQ(all.size(), names.size());
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_EQ(all[i].GetName(), names[i]);
        EXPECT_EQ(all[i].GetProfileType(), R::ProfileTypeAll);
    }
    // A profile file deleted by hand is no longer listed.
    fs::remove(Host("Restorix/P3.rxp"));
    EXPECT_EQ(service.GetAllProfiles().size(), names.size() - 1);
}

TEST_F(BackupTest, CopiesAreIndependent)
{
    R::Profile a;
    a.SetName(L"A");
    a.SetContent(R::ContentIncludeList);
    a.SetFilesToInclude({L"\\x.txt"});
    R::Profile b(a);
    R::Profile c;
    c = a;
    // b is made by the copy constructor and c by assignment over a default profile. Changing a
    // afterwards would show through in either of them if it shared a's storage.
    a.SetName(L"Changed");
    a.SetFilesToInclude({});
    const R::Profile& itself = c;
    // An assignment that released the old contents before copying would lose the name and the list
    // here.
    c = itself;  // self-assignment keeps the profile
    for (const R::Profile* p : {&b, &c}) {
        EXPECT_EQ(p->GetName(), L"A");
        EXPECT_EQ(p->GetFilesToInclude(), std::vector<std::wstring>{L"\\x.txt"});
        EXPECT_EQ(p->GetContent(), R::ContentIncludeList);
    }
}

TEST_F(BackupTest, FailuresComeAsTheirStatusAndLoseNothing)
{
    Write("Jobs/site.dat", "site 1");
    R::Profile good;
    good.SetName(L"Good");
    good.SetContent(R::ContentIncludeList);
    good.SetFilesToInclude({L"\\Jobs\\site.dat"});
    service.BackUpProfile(good);
    const std::string stored = Read("Restorix/Good.rxp");

    // The first listed file exists and the second does not, so the backup may already have begun
    // when it fails. The check after the table makes sure no Missing.rxp is left.
    R::Profile missing;
    missing.SetName(L"Missing");
    missing.SetContent(R::ContentIncludeList);
    missing.SetFilesToInclude({L"\\Jobs\\site.dat", L"\\Jobs\\gone.dat"});
    R::Profile never;
    never.SetName(L"Never");

    const struct {
        const char* what;
        std::function<void()> op;
        unsigned long status;
    } cases[] = {
        {"type out of range", [] { R::Profile().SetProfileType(static_cast<R::ProfileType>(7)); }, OvtSdkStatus::kInvalidParameter},
        {"unknown content bit", [] { R::Profile().SetContent(static_cast<R::Content>(4)); }, OvtSdkStatus::kInvalidParameter},
        {"empty name", [] { R::Profile().SetName(L""); }, 0xE705000D},
        {"name with a folder", [] { R::Profile().SetName(L"a\\b"); }, OvtSdkStatus::kInvalidParameter},
        {"empty file name", [] { R::Profile().SetFilename(L""); }, OvtSdkStatus::kInvalidParameter},
        {"file name too long", [] { R::Profile().SetFilename(L"\\" + std::wstring(300, L'n')); }, OvtSdkStatus::kInvalidParameter},
        {"wildcard in an include name", [] { R::Profile().SetFilesToInclude({L"\\ok.txt", L"\\*.txt"}); }, OvtSdkStatus::kInvalidParameter},
        {"included file missing", [&] { service.BackUpProfile(missing); }, OvtSdkStatus::kNotFound},
        {"restore a profile never backed up", [&] { service.RestoreProfile(never); }, OvtSdkStatus::kNotFound},
        {"remove a profile never backed up", [&] { service.RemoveProfile(never); }, OvtSdkStatus::kNotFound},
        {"auto-restore a profile never backed up", [&] { service.SetActiveAutoRestoreProfile(never); }, OvtSdkStatus::kNotFound},
        {"no auto-restore profile", [&] { service.GetActiveAutoRestoreProfile(); }, OvtSdkStatus::kNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownStatus(c.op), c.status) << c.what;
    EXPECT_FALSE(fs::exists(Host("Restorix/Missing.rxp")));

    // A refused include list leaves the old one.
    R::Profile p;
    p.SetFilesToInclude({L"\\a.txt"});
    // The valid first name must not be kept either: the list is taken whole or not at all.
    EXPECT_NE(ThrownStatus([&] { p.SetFilesToInclude({L"\\b.txt", L"\\bad|name"}); }), 0u);
    EXPECT_EQ(p.GetFilesToInclude(), std::vector<std::wstring>{L"\\a.txt"});

    // A spoilt profile file restores nothing and is not listed.
    Write("Jobs/site.dat", "changed");
    // The cuts drop one byte, half the file, and all but 20 bytes. site.dat must still read
    // "changed" after each, so damage has to be found before the file is written. stored has to be
    // longer than 20 bytes, or substr would return it whole.
    for (size_t cut : {stored.size() - 1, stored.size() / 2, size_t(20)}) {
        Write("Restorix/Good.rxp", stored.substr(0, cut));
        EXPECT_EQ(ThrownStatus([&] { service.RestoreProfile(good); }), OvtSdkStatus::kBadProfile) << cut;
        EXPECT_EQ(Read("Jobs/site.dat"), "changed");
        EXPECT_TRUE(service.GetAllProfiles().empty());
    }
    // With the full bytes back the same profile restores again, so the refused attempts left
    // nothing behind that blocks it.
    Write("Restorix/Good.rxp", stored);
    service.RestoreProfile(good);
    EXPECT_EQ(Read("Jobs/site.dat"), "site 1");
}
