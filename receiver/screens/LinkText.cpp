/*
 * Turns the raw text of the correction link into lines and reads the module's replies from them.
 * CLinkLines gathers bytes across deliveries and returns complete lines; the free functions search
 * one such line for a keyword, cut out comma-separated fields and produce numbers or display
 * texts. They keep no state, and an unmatched line yields false, zero or an empty result.
 */
#include "receiver/screens/LinkText.h"

#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "shell/helpers/LiveText.h"

#include <algorithm>
#include <cwctype>

namespace {
// Limits the work of one call; lines beyond it stay in pending_ for the next one.
constexpr int kMaxLinesPerDelivery = 1000;
}

std::vector<std::wstring> CLinkLines::Take(const uint8_t* bytes, size_t count)
{
    std::vector<std::wstring> lines;
    pending_.append(reinterpret_cast<const char*>(bytes), count);
    size_t start = 0;
    for (int n = 0; n < kMaxLinesPerDelivery; ++n) {
        // LF is looked for first, and a CR ends a line only when no LF is left. If "OK\r" and "\n"
        // come in separate deliveries, the first yields "OK" and the second an empty line.
        size_t end = pending_.find('\n', start);
        if (end == std::string::npos)
            end = pending_.find('\r', start);
        if (end == std::string::npos)
            break;
        // A CR before the LF belongs to the line end, not to the line.
        const size_t stop = end > start && pending_[end] == '\n' && pending_[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(MbToWide(std::string_view(pending_).substr(start, stop - start)));
        start = end + 1;
    }
    pending_.erase(0, start);
    // Text that never ends a line is shown as it stands rather than kept for ever.
    if (pending_.size() > maxPending_ && pending_.find_first_of("\r\n") == std::string::npos) {
        lines.push_back(MbToWide(pending_));
        pending_.clear();
    }
    return lines;
}

// Returns 0 when the command is absent or no positive number follows it directly. "TURNBAUD 9600"
// gives 9600, as wcstol skips the blank.
long TurnBaudRate(const std::wstring& command)
{
    const size_t at = command.find(L"TURNBAUD");
    return at == std::wstring::npos ? 0 : std::max(0L, std::wcstol(command.c_str() + at + 8, nullptr, 10));
}

std::wstring CommaField(const std::wstring& text, int index)
{
    std::wstring field;
    ExtractSubString(field, text, index, L',');
    return field;
}

bool ParseSignal(const std::wstring& line, int& value)
{
    const size_t at = line.find(L"VARNO,CSQ");
    if (at == std::wstring::npos || line.size() < at + 10)
        return false;
    // The keyword has 9 characters and the tenth is the separator, so "VARNO,CSQ,20,0" gives 20.
    // On failure value is left unchanged.
    const std::wstring field = CommaField(Trimmed(line.substr(at + 10)), 0);
    if (field.empty())
        return false;
    value = static_cast<int>(std::wcstol(field.c_str(), nullptr, 10));
    return true;
}

std::wstring SignalLine(int value)
{
    const std::wstring shown =
        value == 99 ? LiveString(302, L"Unknow or not Detected!") : FormatW(L"%d", value);
    return FormatW(L"%s:%s %s", LiveString(303, L"Signal").c_str(), shown.c_str(),
                   LiveString(304, L"<Range:12-31>").c_str());
}

int SignalBars(int value)
{
    if (value < 0 || value > 31)
        return 0;
    // Scales 0 to 31 onto 0 to 7 bars; the added 15 rounds to the nearest. For 12 this is 99 / 31,
    // so 3 bars; 31 gives 7. The undetected value 99 was already turned into 0 above.
    return (value * 7 + 15) / 31;
}

std::wstring StatusLine(const std::wstring& line)
{
    const size_t at = line.find(L"STATUS,");
    // A line that ends right after the comma has no number and gives an empty text, instead of
    // being read as status 0.
    if (at == std::wstring::npos || at + 7 >= line.size())
        return {};
    const int n = static_cast<int>(std::wcstol(line.c_str() + at + 7, nullptr, 10));
    static const uint32_t kIds[] = {294, 295, 296, 297, 298, 299};
    static const wchar_t* kTexts[] = {L"Communicating", L"No Base or Waiting for Validation in Ntrip!",
                                      L"Connection is Closed by Server!", L"No Antenna or the Signal is weak!",
                                      L"TCP Connect Timeout, Maybe IP or Port is Wrong!", L"Unknow Error"};
    const std::wstring text = n >= 0 && n <= 5 ? LiveString(kIds[n], kTexts[n]) : LiveString(300, L"Unknow Error");
    return FormatW(L"%s:%d-%s", LiveString(301, L"Status").c_str(), n, text.c_str());
}

// True for a name that contains cmnet without being exactly that, in upper or lower case: "CMNET"
// passes, "cmnet1" is wrong, and a name without cmnet is not judged.
bool WrongCmnetAccessPoint(const std::wstring& apn)
{
    std::wstring lower = apn;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    return lower.find(L"cmnet") != std::wstring::npos && lower != L"cmnet";
}

std::vector<std::wstring> ModuleConfigLines(const std::wstring& line)
{
    std::vector<std::wstring> out;
    const size_t at = line.find(L"ALL,");
    if (at == std::wstring::npos)
        return out;
    // Uses the same field numbers as the connect dialog's CheckConfiguration, so a change of the
    // reply's layout concerns both. An unknown mode or protocol adds no line, so callers cannot
    // rely on fixed positions in the result.
    const std::wstring rest = line.substr(at + 4);
    auto field = [&](int i) { return CommaField(rest, i); };
    const std::wstring mode = field(4);
    if (mode == L"MODEGSM")
        out.push_back(LiveString(305, L"Connect Mode:GSM"));
    else if (mode == L"MODEGPRS")
        out.push_back(LiveString(306, L"Connect Mode:GPRS"));
    else if (mode == L"MODECDMA")
        out.push_back(LiveString(307, L"Connect Mode:CDMA"));
    const std::wstring protocol = field(5);
    if (protocol.find(L"MODEVARNO") != std::wstring::npos)
        out.push_back(LiveString(308, L"Protocol:VARNO"));
    else if (protocol.find(L"MODEVRS") != std::wstring::npos)
        out.push_back(LiveString(309, L"Protocol:VRS"));
    else if (protocol.find(L"MODENTRIP") != std::wstring::npos)
        out.push_back(LiveString(310, L"Protocol:NTRIP"));
    out.push_back(L"IP      :" + field(6));
    out.push_back(LiveString(311, L"Port       :") + field(7));
    out.push_back(LiveString(312, L"Mount Point:") + field(8));
    const std::wstring credentials = field(9);
    const size_t colon = credentials.find(L':');
    out.push_back(LiveString(313, L"User       :") + credentials.substr(0, colon));
    out.push_back(LiveString(314, L"Password   :") +
                  (colon == std::wstring::npos ? std::wstring() : credentials.substr(colon + 1)));
    const std::wstring apn = field(12);
    out.push_back(LiveString(315, L"APN        :") + apn);
    if (WrongCmnetAccessPoint(apn))
        out.push_back(LiveString(316, L"APN is Wrong, Please Check it!"));
    out.push_back(LiveString(317, L"APN User    : ") + field(13));
    out.push_back(LiveString(318, L"APN Password: ") + field(14));
    return out;
}
