// Backup profiles over the common library's Restorix calls; a Profile owns a heap
// copy of the library's profile record and its own include list.
#include <OrvelVantrik/Restorix.h>

#include "OvtSdkCommon.h"
#include "OvtSdkText.h"
#include "devsvc/common/DeviceHost.h"

#include <cstring>
#include <memory>
#include <new>

namespace OrvelVantrik::Restorix {

namespace {

// The record is held behind an untyped pointer, so all access to its fields goes through these two
// casts.
RestorixProfileRecord& Rec(void* p) { return *static_cast<RestorixProfileRecord*>(p); }
const RestorixProfileRecord& Rec(const void* p) { return *static_cast<const RestorixProfileRecord*>(p); }

std::u16string Field16(std::wstring const& text) { return ovtsdktext::ToUtf16(text); }

}  // namespace

// The host is set up before the library is asked for its default values, which are then filled
// into the zeroed record.
Profile::Profile() : record_(new RestorixProfileRecord{})
{
    ovtsdk::EnsureDeviceHost();
    Restorix_SetDefault(&Rec(record_));
}

// Copies the caller's record, so a local or a buffer element may go away afterwards. The include
// list is not in the record; it is fetched by the profile's file name, which therefore has to be
// zero-terminated.
Profile::Profile(const void* record) : record_(new RestorixProfileRecord(Rec(record)))
{
    files_ = Restorix_GetProfileFileListAsVector(Rec(record_).fileName);
}

Profile::Profile(Profile const& other) : record_(new RestorixProfileRecord(Rec(other.record_))), files_(other.files_) {}

Profile& Profile::operator=(Profile const& other)
{
    if (this != &other) {
        // Both profiles already own a record, so the contents are copied and each keeps its own
        // allocation.
        std::memcpy(record_, other.record_, sizeof(RestorixProfileRecord));
        files_ = other.files_;
    }
    return *this;
}

// The cast gives delete the record's real type, which an untyped pointer would not.
Profile::~Profile() { delete &Rec(record_); }

ProfileType Profile::GetProfileType() const { return static_cast<ProfileType>(Rec(record_).type); }

void Profile::SetProfileType(ProfileType type)
{
    // Checked before the store, so a refused type leaves the record as it was; SetContent works
    // the same way.
    ovtsdkerrors_throwError(Restorix_ValidateType(type));
    Rec(record_).type = type;
}

Content Profile::GetContent() const { return static_cast<Content>(Rec(record_).content); }

void Profile::SetContent(Content content)
{
    ovtsdkerrors_throwError(Restorix_ValidateContent(content));
    Rec(record_).content = content;
}

std::wstring Profile::GetFilename() const { return ovtsdktext::FromField(Rec(record_).fileName); }

void Profile::SetFilename(std::wstring const& fileName)
{
    ovtsdkerrors_throwError(Restorix_IsSetFilenameSupported());
    // The library writes its result straight into the record's file name field.
    ovtsdkerrors_throwError(Restorix_GetFilename(Field16(fileName).c_str(), u"", 1, Rec(record_).fileName));
}

std::wstring Profile::GetName() const
{
    // Starts zeroed, so the name reads as empty if the call writes nothing; its status is not
    // looked at.
    char16_t buffer[260] = {};
    Restorix_GetFilename(Rec(record_).fileName, u"", 0, buffer);
    return ovtsdktext::FromField(buffer);
}

void Profile::SetName(std::wstring const& name)
{
    if (name.empty())
        ovtsdkerrors_throwError(0xE705000D);
    // The file name field is both input and output here: the new name is worked into the current
    // file name, so other parts of the profile stay untouched.
    ovtsdkerrors_throwError(Restorix_GetFilename(Rec(record_).fileName, Field16(name).c_str(), 1, Rec(record_).fileName));
}

std::vector<std::wstring> Profile::GetFilesToInclude() const { return files_; }

void Profile::SetFilesToInclude(std::vector<std::wstring> const& files)
{
    // Names are gathered aside and swapped in at the end, so an error on the third of five files
    // leaves the old list whole. An empty list skips the loop, and its support check, and just
    // clears the old one.
    std::vector<std::wstring> collected;
    collected.reserve(files.size());
    for (const auto& f : files) {
        ovtsdkerrors_throwError(Restorix_IsSetFileListSupported());
        char16_t buffer[260] = {};
        ovtsdkerrors_throwError(Restorix_GetFilename(Field16(f).c_str(), u"", 1, buffer));
        collected.push_back(ovtsdktext::FromField(buffer));
    }
    files_ = std::move(collected);
}

void RestorixService::BackUpProfile(Profile const& profile)
{
    ovtsdk::EnsureDeviceHost();
    const RestorixProfileRecord& record = Rec(profile.record_);
    std::unique_ptr<RestorixIncludeEntry[]> entries;
    uint32_t count = 0;
    // The include list goes along only when the content flags ask for it; otherwise the library
    // gets a null pointer and a count of 0, even if files_ holds names.
    if (record.content & ContentIncludeList) {
        count = static_cast<uint32_t>(profile.files_.size());
        entries.reset(new RestorixIncludeEntry[count]);
        // At most 259 characters each; the field keeps its terminating zero.
        for (uint32_t i = 0; i < count; i++)
            ovtsdktext::ToField(profile.files_[i], entries[i].name);
    }
    ovtsdkerrors_throwError(Restorix_BackupProfile(&record, entries.get(), count));
}

void RestorixService::RestoreProfile(Profile const& profile)
{
    ovtsdk::EnsureDeviceHost();
    // Only the file name identifies the profile here, as in the removal and auto-restore calls
    // below; unsaved changes to other fields play no part.
    ovtsdkerrors_throwError(Restorix_RestoreProfile(Rec(profile.record_).fileName));
}

void RestorixService::RemoveProfile(Profile const& profile)
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(Restorix_RemoveProfile(Rec(profile.record_).fileName));
}

void RestorixService::SetActiveAutoRestoreProfile(Profile const& profile)
{
    ovtsdk::EnsureDeviceHost();
    ovtsdkerrors_throwError(Restorix_SetActiveAutoRestoreProfile(Rec(profile.record_).fileName));
}

Profile RestorixService::GetActiveAutoRestoreProfile()
{
    ovtsdk::EnsureDeviceHost();
    RestorixProfileRecord record{};
    ovtsdkerrors_throwError(Restorix_GetActiveAutoRestoreProfile(&record));
    return Profile(&record);
}

std::vector<Profile> RestorixService::GetAllProfiles()
{
    ovtsdk::EnsureDeviceHost();
    constexpr uint32_t kFirst = 5;
    // More records than this could not be allocated on the device either.
    constexpr uint64_t kMostRecords = 8134408;
    uint32_t count = kFirst;
    auto buffer = std::make_unique<RestorixProfileRecord[]>(kFirst);
    size_t allocated = kFirst;
    // A failed first call is taken to have left the needed number in count. With 12 profiles the
    // five slots are too few, so a buffer of 12 is made and the call repeated; an error that
    // remains is raised from this second call.
    if (Restorix_GetAllProfiles(buffer.get(), &count) != 0) {
        if (count >= kMostRecords)
            throw std::bad_alloc();
        allocated = count;
        buffer = std::make_unique<RestorixProfileRecord[]>(allocated);  // zeroed
        ovtsdkerrors_throwError(Restorix_GetAllProfiles(buffer.get(), &count));
    }
    std::vector<Profile> out;
    // The count may have changed between the calls: if 14 is reported for 12 slots, only the 12
    // that exist are read.
    const size_t n = std::min<size_t>(count, allocated);
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        // Forces an end to the name before the Profile constructor passes it to the library as a
        // string.
        buffer[i].fileName[259] = 0;
        out.push_back(Profile(&buffer[i]));
    }
    return out;
}

}  // namespace OrvelVantrik::Restorix
