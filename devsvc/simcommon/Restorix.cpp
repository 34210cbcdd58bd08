// Backup profiles of the simulated handheld. A profile is one file in the device
// root ("\Restorix\Default.rxp" unless named otherwise) holding the profile's
// type, content flags, include list and a copy of every file it saved; the
// "restorix" group remembers which profiles exist and the auto-restore one.
//
// Types: 0 files (the include list, else "\My Documents"), 1 device settings
// (the state files of "\Windows\OvtDevice"), 2 both. Content: bit 0 only.
#include "OvtSdkSimulator.h"
#include "RestorixProfile.h"
#include "OvtSdkText.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

using namespace simrestorix;

namespace {

constexpr const char* kGroup = "restorix";
constexpr const wchar_t* kDefaultFile = L"\\Restorix\\Default.rxp";
// The same 64 MiB limit (67108864 bytes) bounds a profile read from disk, each file collected into
// one, and the sum of all collected files.
constexpr uint64_t kMaxProfileBytes = uint64_t(64) << 20;

using ovtsdktext::FromField;
using ovtsdktext::ToField;

// An argument string; anything longer than a path is refused later.
std::wstring Text16(const char16_t* p)
{
    // The scan stops at 4096 characters, so a string with no terminator near its start is cut
    // there. Null becomes an empty string, which FullPath turns into a refusal.
    size_t n = 0;
    while (p && n < 4096 && p[n])
        n++;
    return p ? FromField(p, n) : std::wstring();
}

// False covers both an unreadable file and a malformed one. Parse fills out as it goes, so after a
// failure out may hold part of a profile and must not be used.
bool ReadProfile(const std::wstring& file, ProfileFile& out)
{
    std::string text;
    return ReadWholeFile(file, text, kMaxProfileBytes) && Parse(text, out);
}

// Known profiles, kept in the order they were first backed up.
std::vector<std::wstring> KnownLocked()
{
    // The caller holds the state mutex. Splitting on "|" cannot cut a path in two, because
    // FullPath refuses that character in any path that gets stored.
    return simstate::SplitList(simstate::Get(simstate::Load(kGroup), "Profiles", L""), L'|');
}
// The caller holds the state mutex. The group is loaded again before "Profiles" is replaced, so
// the other keys, such as "Active", survive the save. A caller that changed another key in its own
// copy must save that copy first.
bool StoreKnownLocked(const std::vector<std::wstring>& known)
{
    std::wstring all;
    for (const auto& k : known)
        all += (all.empty() ? L"" : L"|") + k;
    auto v = simstate::Load(kGroup);
    v["Profiles"] = all;
    return simstate::Save(kGroup, v);
}

// Case is ignored, so "\Restorix\A.rxp" and "\restorix\a.RXP" count as one file. The sizes are
// compared first because std::equal reads as many characters from b as a has.
bool SameFile(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

// Adds a file, or every file below a folder; false when the path is missing.
bool Collect(const std::wstring& path, const std::wstring& self, std::vector<SavedFile>& out, uint64_t& total)
{
    // Recurses through folders and appends to out, adding each file's size to total; the caller
    // compares total with the limit afterwards. An unreadable file also gives false, and one
    // failure anywhere below a folder fails the whole walk. A folder with no files leaves no trace
    // in the profile.
    const DWORD attrs = GetFileAttributesW(path);
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
        for (const FileEntry& e : FindFiles(path)) {
            // The root is already a lone backslash, so it is replaced by nothing before joining:
            // "\" and "Temp" give "\Temp", not a doubled separator.
            const std::wstring child = (path == L"\\" ? L"" : path) + L"\\" + e.name;
            if (!Collect(child, self, out, total))
                return false;
        }
        return true;
    }
    // The profile being written may lie inside an included folder. Without this skip, each new
    // backup to the same file would carry the previous one inside it.
    if (SameFile(path, self))
        return true;
    // Included paths may overlap: with "\A" and "\A\x.txt" both listed, x.txt is saved and counted
    // once.
    for (const auto& f : out)
        if (SameFile(f.path, path))
            return true;
    SavedFile f{path, {}};
    if (!ReadWholeFile(path, f.bytes, kMaxProfileBytes))
        return false;
    total += f.bytes.size();
    out.push_back(std::move(f));
    return true;
}

// Creates the missing folders above file, outermost first. For "\A\B\c.rxp" with neither folder
// present, the recursion climbs until the parent is the root, then creates "\A" and after it
// "\A\B". The file itself is not touched.
bool MakeFolders(const std::wstring& file)
{
    const std::wstring parent = DeviceParent(file);
    if (parent == L"\\" || GetFileAttributesW(parent) != INVALID_FILE_ATTRIBUTES)
        return true;
    // A failed create still counts as success if the folder exists by now, for instance because
    // someone else made it in between.
    return MakeFolders(parent) && (CreateDirectoryW(parent) || GetFileAttributesW(parent) != INVALID_FILE_ATTRIBUTES);
}

void FillRecord(const std::wstring& file, const ProfileFile& p, RestorixProfileRecord* record)
{
    // Clearing the whole record first leaves no old bytes of the caller's in the parts that are
    // not set below.
    std::memset(record, 0, sizeof *record);
    ToField(file, record->fileName);
    record->type = p.type;
    record->content = p.content;
}

}  // namespace

// Only the file name is set after clearing, so type and content are both 0: a plain file backup
// with no content flag.
extern "C" void Restorix_SetDefault(RestorixProfileRecord* record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof *record);
    ToField(kDefaultFile, record->fileName);
}

extern "C" unsigned long Restorix_ValidateType(int32_t type)
{
    // Zero means valid, so a caller can test the result directly as a failure, as
    // Restorix_BackupProfile does.
    return type >= 0 && type <= 2 ? 0 : OvtSdkStatus::kInvalidParameter;
}

extern "C" unsigned long Restorix_ValidateContent(uint32_t content)
{
    return content <= 1 ? 0 : OvtSdkStatus::kInvalidParameter;
}

extern "C" unsigned long Restorix_IsSetFilenameSupported() { return 0; }
extern "C" unsigned long Restorix_IsSetFileListSupported() { return 0; }

// Mode 0 gives the base's file name without its extension; mode 1 gives a full path in the base's
// folder. From "\Restorix\Default.rxp", mode 0 yields "Default", and mode 1 with the name "Shop"
// yields "\Restorix\Shop.rxp". A null or empty name in mode 1 gives the base path itself. The out
// buffer must hold 260 characters.
extern "C" unsigned long Restorix_GetFilename(const char16_t* base, const char16_t* name, int mode, char16_t* out)
{
    if (!base || !out)
        return OvtSdkStatus::kInvalidArgument;
    const std::wstring b = Text16(base);
    const std::wstring n = Text16(name);
    if (mode == 0) {
        std::wstring leaf = DeviceFileName(NormalizeDevicePath(b));
        const size_t dot = leaf.rfind(L'.');
        // A dot in first place is part of the name, not the start of an extension, so ".rxp" stays
        // whole instead of becoming empty.
        if (dot != std::wstring::npos && dot > 0)
            leaf.resize(dot);
        ToField(leaf, out, 260);
        return 0;
    }
    if (mode != 1)
        return OvtSdkStatus::kInvalidParameter;
    std::wstring path = FullPath(b);
    if (path.empty())
        return OvtSdkStatus::kInvalidParameter;
    if (!n.empty()) {
        // Separators and the two dot names are refused, which keeps the result in the base's own
        // folder.
        if (n.find_first_of(L"\\/*?\"<>|:\r\n") != std::wstring::npos || n == L"." || n == L"..")
            return OvtSdkStatus::kInvalidParameter;
        const std::wstring leaf = DeviceFileName(path);
        const size_t dot = leaf.rfind(L'.');
        const std::wstring parent = DeviceParent(path);
        // The base's extension is appended even if the name has a dot: "Shop.old" becomes
        // "Shop.old.rxp". A parent that is the root is dropped so the separator is not doubled.
        path = (parent == L"\\" ? L"" : parent) + L"\\" + n + (dot != std::wstring::npos && dot > 0 ? leaf.substr(dot) : L"");
        // FullPath limited the base only; a longer name can push the new path past 259 characters,
        // so the length is tested again.
        if (path.size() > 259)
            return OvtSdkStatus::kInvalidParameter;
    }
    ToField(path, out, 260);
    return 0;
}

// Returns the include list stored in the profile, not the files it saved. An unreadable profile
// and one without includes both give an empty vector.
std::vector<std::wstring> Restorix_GetProfileFileListAsVector(const char16_t* fileName)
{
    ProfileFile p;
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    if (!ReadProfile(Text16(fileName), p))
        return {};
    return p.include;
}

// Everything is gathered in memory and checked before the profile is written, so a bad path, a
// missing file or too much data leaves an earlier profile of the same name as it was. The include
// list is collected first, then the folders that the type calls for; Collect drops the overlaps.
extern "C" unsigned long Restorix_BackupProfile(const RestorixProfileRecord* record, const RestorixIncludeEntry* include,
                                                uint32_t count)
{
    if (!record || (count && !include))
        return OvtSdkStatus::kInvalidArgument;
    const std::wstring file = FullPath(FromField(record->fileName));
    if (file.empty() || Restorix_ValidateType(record->type) || Restorix_ValidateContent(record->content))
        return OvtSdkStatus::kInvalidParameter;
    ProfileFile p;
    p.type = record->type;
    p.content = record->content;
    for (uint32_t i = 0; i < count; i++) {
        // Paths are stored in normalized form, and one unusable entry refuses the whole backup.
        const std::wstring path = FullPath(FromField(include[i].name));
        if (path.empty())
            return OvtSdkStatus::kInvalidParameter;
        p.include.push_back(path);
    }
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    uint64_t total = 0;
    for (const auto& path : p.include)
        if (!Collect(path, file, p.files, total))
            return OvtSdkStatus::kNotFound;
    if (p.type == 0 || p.type == 2) {
        // Types 0 and 2 take this folder in addition to the include list. Its absence is no error,
        // whereas a missing included path is.
        if (GetFileAttributesW(L"\\My Documents") != INVALID_FILE_ATTRIBUTES && !Collect(L"\\My Documents", file, p.files, total))
            return OvtSdkStatus::kStorageFailed;
    }
    if (p.type == 1 || p.type == 2) {
        // The profile list itself is not a setting: a restore must not forget profiles.
        for (const FileEntry& e : FindFiles(simstate::kFolder, L"*.txt"))
            if (!SameFile(e.name, std::wstring(L"restorix.txt")) &&
                !Collect(std::wstring(simstate::kFolder) + L"\\" + e.name, file, p.files, total))
                return OvtSdkStatus::kStorageFailed;
    }
    if (total > kMaxProfileBytes)
        return OvtSdkStatus::kTooLarge;
    if (!MakeFolders(file) || !SafeWriteFile(file, Serialize(p)).ok)
        return OvtSdkStatus::kStorageFailed;
    // The list is updated only after the file has been written, so a failed write adds no entry.
    // Backing up to a known profile again keeps its place in the list.
    auto known = KnownLocked();
    if (std::none_of(known.begin(), known.end(), [&](const std::wstring& k) { return SameFile(k, file); })) {
        known.push_back(file);
        if (!StoreKnownLocked(known))
            return OvtSdkStatus::kStorageFailed;
    }
    return 0;
}

// Any readable profile can be restored, listed or not. Files are written one by one in saved
// order; if one fails, those before it stay restored. Files on the device that the profile does
// not hold are left alone.
extern "C" unsigned long Restorix_RestoreProfile(const char16_t* fileName)
{
    const std::wstring file = FullPath(Text16(fileName));
    if (file.empty())
        return OvtSdkStatus::kInvalidParameter;
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
        return OvtSdkStatus::kNotFound;
    ProfileFile p;
    // Read and checked whole before the first file is written back.
    if (!ReadProfile(file, p))
        return OvtSdkStatus::kBadProfile;
    for (const auto& f : p.files)
        if (!MakeFolders(f.path) || !SafeWriteFile(f.path, f.bytes).ok)
            return OvtSdkStatus::kStorageFailed;
    return 0;
}

// Works on listed profiles only. The list is saved last, so if an earlier step fails the profile
// is still listed and the call can be repeated; a file that is already gone is not an error.
extern "C" unsigned long Restorix_RemoveProfile(const char16_t* fileName)
{
    const std::wstring file = FullPath(Text16(fileName));
    if (file.empty())
        return OvtSdkStatus::kInvalidParameter;
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    auto known = KnownLocked();
    const auto it = std::find_if(known.begin(), known.end(), [&](const std::wstring& k) { return SameFile(k, file); });
    if (it == known.end())
        return OvtSdkStatus::kNotFound;
    if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(file))
        return OvtSdkStatus::kStorageFailed;
    known.erase(it);
    auto v = simstate::Load(kGroup);
    // The cleared "Active" has to be saved here, since StoreKnownLocked loads its own copy of the
    // group and would otherwise write the old value back.
    if (SameFile(simstate::Get(v, "Active", L""), file)) {
        v.erase("Active");
        if (!simstate::Save(kGroup, v))
            return OvtSdkStatus::kStorageFailed;
    }
    return StoreKnownLocked(known) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long Restorix_SetActiveAutoRestoreProfile(const char16_t* fileName)
{
    const std::wstring file = FullPath(Text16(fileName));
    if (file.empty())
        return OvtSdkStatus::kInvalidParameter;
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    ProfileFile p;
    if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
        return OvtSdkStatus::kNotFound;
    // The profile is parsed now, so a broken file is refused when it is chosen. It need not be in
    // the known list.
    if (!ReadProfile(file, p))
        return OvtSdkStatus::kBadProfile;
    auto v = simstate::Load(kGroup);
    v["Active"] = file;
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long Restorix_GetActiveAutoRestoreProfile(RestorixProfileRecord* record)
{
    if (!record)
        return OvtSdkStatus::kInvalidArgument;
    std::lock_guard lock(simstate::StateMutex());
    const std::wstring file = simstate::Get(simstate::Load(kGroup), "Active", L"");
    ProfileFile p;
    // No choice made and a chosen file that has since vanished give the same answer. The record is
    // filled only after every check has passed.
    if (file.empty() || GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
        return OvtSdkStatus::kNotFound;
    if (!ReadProfile(file, p))
        return OvtSdkStatus::kBadProfile;
    FillRecord(file, p, record);
    return 0;
}

// On entry count is the buffer's capacity, on return the number of readable profiles. A first call
// with a null buffer and a count of 0 thus asks for the size.
extern "C" unsigned long Restorix_GetAllProfiles(RestorixProfileRecord* buffer, uint32_t* count)
{
    if (!count || (*count && !buffer))
        return OvtSdkStatus::kInvalidArgument;
    std::lock_guard lock(simstate::StateMutex());
    simstate::EnsureRoot();
    std::vector<std::pair<std::wstring, ProfileFile>> found;
    for (const auto& file : KnownLocked()) {
        ProfileFile p;
        if (ReadProfile(file, p))  // a profile file deleted or spoilt by hand is not listed
            found.emplace_back(file, std::move(p));
    }
    // Nothing is copied when the room is short: with three profiles and a count of 2, count
    // becomes 3 and the buffer stays untouched.
    if (found.size() > *count) {
        *count = static_cast<uint32_t>(found.size());
        return OvtSdkStatus::kBufferTooSmall;
    }
    for (size_t i = 0; i < found.size(); i++)
        FillRecord(found[i].first, found[i].second, &buffer[i]);
    *count = static_cast<uint32_t>(found.size());
    return 0;
}

namespace OvtSim {

// Gives the stored list as it is, so it can name profiles whose file is gone, which
// Restorix_GetAllProfiles leaves out.
std::vector<std::wstring> BackupProfiles()
{
    std::lock_guard lock(simstate::StateMutex());
    return KnownLocked();
}

}  // namespace OvtSim
