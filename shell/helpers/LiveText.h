// User-interface strings of the live pages and engines by id, with the English
// text standing in when the string table lacks the id.
#pragma once

#include <cstdint>
#include <string>

std::wstring LiveString(uint32_t id, const wchar_t* english);
