// The trigger driver's list answers: strings that follow each other, each ended by
// a zero, read only within the buffer however many the count promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovtsdk::trigger {
std::vector<std::wstring> ParseList(const wchar_t* buffer, size_t size, uint32_t count);
}  // namespace ovtsdk::trigger
