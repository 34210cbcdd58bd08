/*
 * Builds the path in the settings folder, converts the text and picks between appending and
 * replacing.
 */
#include "shell/helpers/AppendTextFile.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/helpers/ProgramFolders.h"

bool AppendTextFile(std::wstring& name, const std::wstring& text, bool create) {
    // Rewritten in place even when the write fails; passing the same variable again would prefix
    // the folder twice.
    name = std::wstring(kSettingsFolder) + L"\\" + name;
    const std::string bytes = WideToMb(text);
    const bool exists = GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
    const FileResult result = (exists && !create) ? AppendRecord(name, bytes) : SafeWriteFile(name, bytes);
    return result.ok;
}
