// Backup profiles in the common library. A profile record names the profile's
// file; backing up writes that file with the saved files inside it, restoring
// writes them back. Included from OvtSdkCommon.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define OVTSDKCOMMON_API __attribute__((visibility("default")))

namespace OvtSdkStatus {
inline constexpr unsigned long kInvalidParameter = 0xE705000D;
inline constexpr unsigned long kBadProfile = 0x20000040;  // a profile file that cannot be read back
}  // namespace OvtSdkStatus

struct RestorixProfileRecord {
    char16_t fileName[260];
    int32_t type;
    uint32_t content;  // bit 0: the profile carries its own include list
};
static_assert(sizeof(RestorixProfileRecord) == 528);
struct RestorixIncludeEntry {
    char16_t name[260];
};
static_assert(sizeof(RestorixIncludeEntry) == 520);

extern "C" OVTSDKCOMMON_API void Restorix_SetDefault(RestorixProfileRecord* record);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_ValidateType(int32_t type);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_ValidateContent(uint32_t content);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_IsSetFilenameSupported();
extern "C" OVTSDKCOMMON_API unsigned long Restorix_IsSetFileListSupported();
// mode 1: out (260 units) receives the profile file made from base and name (an
// empty name: base as a full device path); mode 0: out receives the profile's
// name taken from base. out may be base.
extern "C" OVTSDKCOMMON_API unsigned long Restorix_GetFilename(const char16_t* base, const char16_t* name, int mode,
                                                              char16_t* out);
// The include list stored in a backed-up profile file (empty when it has none).
OVTSDKCOMMON_API std::vector<std::wstring> Restorix_GetProfileFileListAsVector(const char16_t* fileName);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_BackupProfile(const RestorixProfileRecord* record,
                                                                const RestorixIncludeEntry* include, uint32_t count);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_RestoreProfile(const char16_t* fileName);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_RemoveProfile(const char16_t* fileName);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_SetActiveAutoRestoreProfile(const char16_t* fileName);
extern "C" OVTSDKCOMMON_API unsigned long Restorix_GetActiveAutoRestoreProfile(RestorixProfileRecord* record);
// *count in: records the buffer holds; out: profiles there are. Too small a
// buffer: kBufferTooSmall with *count set.
extern "C" OVTSDKCOMMON_API unsigned long Restorix_GetAllProfiles(RestorixProfileRecord* buffer, uint32_t* count);
