// What the scanner driver hands over, read within its bounds: the scan record of
// WM_COPYDATA, a setting's 520-byte name answer, and the symbology names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ovtsdk::scanner {

inline constexpr size_t kSettingNameBytes = 520;  // 260 wide characters
inline constexpr size_t kSettingNameMax = 259;    // characters a name may have

// "Unknown" for ids the table does not name.
const wchar_t* SymbologyName(uint32_t id);

// Every one of the size / 2 UTF-16 code units (an odd last byte is dropped), a
// surrogate pair as its one character, less one trailing terminator the driver
// may have added. Null data gives an empty text.
std::wstring DecodeScanData(const void* data, size_t size);

// A name answer: at most 259 characters, up to the first zero.
std::wstring DecodeSettingName(const uint8_t* record, size_t size);

}  // namespace ovtsdk::scanner
