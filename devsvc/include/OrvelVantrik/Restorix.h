// Backup profiles: what a profile saves (its file, type, content and include
// list), and the service that backs profiles up, restores and removes them,
// lists them and keeps the one restored automatically. Failures come as the
// common library's exceptions (ovtsdkerrors_throwError).
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::Restorix {

enum ProfileType : int32_t {
    ProfileTypeFiles = 0,     // the include list, else "\My Documents"
    ProfileTypeSettings = 1,  // the device's settings
    ProfileTypeAll = 2,
};

// Flags.
enum Content : uint32_t {
    ContentDefault = 0,
    ContentIncludeList = 1,  // the profile carries its own include list
};

class OVTSDK_API Profile {
public:
    Profile();
    Profile(Profile const& other);
    Profile& operator=(Profile const& other);
    ~Profile();

    ProfileType GetProfileType() const;
    void SetProfileType(ProfileType type);
    Content GetContent() const;
    void SetContent(Content content);
    std::wstring GetFilename() const;
    void SetFilename(std::wstring const& fileName);
    std::wstring GetName() const;
    void SetName(std::wstring const& name);
    std::vector<std::wstring> GetFilesToInclude() const;
    // All or nothing: a bad name leaves the list as it was.
    void SetFilesToInclude(std::vector<std::wstring> const& files);

private:
    friend class RestorixService;
    explicit Profile(const void* record);
    void* record_;  // the common library's 528-byte profile record
    std::vector<std::wstring> files_;
};

class OVTSDK_API RestorixService {
public:
    void BackUpProfile(Profile const& profile);
    void RestoreProfile(Profile const& profile);
    void RemoveProfile(Profile const& profile);
    void SetActiveAutoRestoreProfile(Profile const& profile);
    Profile GetActiveAutoRestoreProfile();
    std::vector<Profile> GetAllProfiles();
};

}  // namespace OrvelVantrik::Restorix
