/*
 * Turns a backup profile into text and back, and normalizes the paths in it. Serialize puts each
 * file's size ahead of its raw bytes, and Parse walks the text with one position, going line by
 * line except over those bytes. Parse passes the paths it reads through FullPath again, so an
 * edited profile meets the same path rules as a new one.
 */
#include "RestorixProfile.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

namespace simrestorix {

namespace {
constexpr const wchar_t* kMagic = L"OvtRestorix 1";
}

std::wstring FullPath(const std::wstring& given)
{
    // Line breaks are refused because the profile holds one path per line, and "|" because the
    // list of known profiles is joined with it.
    if (given.empty() || given.find_first_of(L"*?\"<>|:\r\n") != std::wstring::npos)
        return {};
    std::wstring p = NormalizeDevicePath(given);
    // The root alone is refused, and 259 characters leave room for a terminator in a 260-character
    // field.
    if (p.size() <= 1 || p.size() > 259)
        return {};
    return p;
}

std::string Serialize(const ProfileFile& p)
{
    std::string out = WideToUtf8(kMagic) + "\nType=" + std::to_string(p.type) + "\nContent=" +
                      std::to_string(p.content) + "\n";
    for (const auto& i : p.include)
        out += "Include=" + WideToUtf8(i) + "\n";
    for (const auto& f : p.files)
        out += "File=" + WideToUtf8(f.path) + "\nSize=" + std::to_string(f.bytes.size()) + "\n" + f.bytes + "\n";
    return out + "End\n";
}

// Every length is checked against what is left; anything unexpected fails.
bool Parse(const std::string& text, ProfileFile& out)
{
    size_t pos = 0;
    auto line = [&](std::string& l) {
        const size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return false;
        l.assign(text, pos, end - pos);
        pos = end + 1;
        return true;
    };
    auto number = [](const std::string& s, uint64_t limit, uint64_t& v) {
        // Nineteen digits always fit in 64 bits, so std::stoull cannot overflow here.
        if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = std::stoull(s);
        return v <= limit;
    };
    std::string l;
    uint64_t v = 0;
    if (!line(l) || l != WideToUtf8(kMagic))
        return false;
    if (!line(l) || l.rfind("Type=", 0) != 0 || !number(l.substr(5), 2, v))
        return false;
    out.type = static_cast<int32_t>(v);
    if (!line(l) || l.rfind("Content=", 0) != 0 || !number(l.substr(8), 1, v))
        return false;
    out.content = static_cast<uint32_t>(v);
    while (line(l)) {
        // "End" must be the very last line; text after it fails the profile, as does text that
        // stops without it.
        if (l == "End")
            return pos == text.size();
        if (l.rfind("Include=", 0) == 0) {
            const std::wstring p = FullPath(Utf8ToWide(l.substr(8)));
            if (p.empty())
                return false;
            out.include.push_back(p);
            continue;
        }
        if (l.rfind("File=", 0) != 0)
            return false;
        SavedFile f;
        f.path = FullPath(Utf8ToWide(l.substr(5)));
        // The size is bounded by what remains before 1 is added for the closing line break.
        // Skipping by size lets saved bytes contain line breaks or even "End".
        if (f.path.empty() || !line(l) || l.rfind("Size=", 0) != 0 || !number(l.substr(5), text.size() - pos, v) ||
            text.size() - pos < v + 1 || text[pos + v] != '\n')
            return false;
        f.bytes.assign(text, pos, v);
        pos += v + 1;
        out.files.push_back(std::move(f));
    }
    return false;
}

}  // namespace simrestorix
