// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

std::string Base64Encode(const uint8_t* bytes, size_t count);
// The text's code page 936 form, encoded.
std::wstring Base64Encode(const std::wstring& text);
