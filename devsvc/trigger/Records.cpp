/*
 * Walks a buffer of zero-ended strings, copying one out per pass until the count or the buffer
 * runs out.
 */
#include "devsvc/trigger/Records.h"

#include <algorithm>

namespace ovtsdk::trigger {

std::vector<std::wstring> ParseList(const wchar_t* buffer, size_t size, uint32_t count)
{
    std::vector<std::wstring> out;
    size_t pos = 0;
    while (buffer && out.size() < count && pos < size) {
        // With no zero left, end equals size, so an unterminated tail is still kept.
        const size_t end = static_cast<size_t>(std::find(buffer + pos, buffer + size, L'\0') - buffer);
        out.emplace_back(buffer + pos, buffer + end);
        pos = end + 1;
    }
    return out;
}

}  // namespace ovtsdk::trigger
