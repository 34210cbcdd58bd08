// The text side of the correction link as the screens read it: received
// bytes cut into bounded lines, and the network module's replies (signal,
// status, stored configuration) turned into the lines the screens show.
#pragma once

#include "platform/base/Resources.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLinkLines {
public:
    // maxPending: text kept without a line end before it is given out as a line.
    explicit CLinkLines(size_t maxPending) : maxPending_(maxPending) {}
    // Lines end at the first LF (a CR before it dropped), else the first CR;
    // at most 1000 per call.
    std::vector<std::wstring> Take(const uint8_t* bytes, size_t count);
    void Clear() { pending_.clear(); }
    size_t Pending() const { return pending_.size(); }

private:
    size_t maxPending_;
    std::string pending_;
};

// The value of a "VARNO,CSQ,<v>" reply: false when the text after it is empty.
bool ParseSignal(const std::wstring& line, int& value);
// "Signal:<v> <Range:12-31>", the value 99 read as not detected.
std::wstring SignalLine(int value);
// Bars of the signal image (0 to 7) for a signal value; 0 for 32 and above.
int SignalBars(int value);
// "Status:<n>-<text>" of a "VARNO,STATUS,<n>" reply; empty when no value follows.
std::wstring StatusLine(const std::wstring& line);
// The lines that show a "VARNO,ALL,..." reply; empty without "ALL,".
std::vector<std::wstring> ModuleConfigLines(const std::wstring& line);
// An access point that holds "cmnet" (any case) but is something more.
bool WrongCmnetAccessPoint(const std::wstring& apn);
// The rate of a "TURNBAUD<rate>" command (it changes the port, it is not sent); 0 for any other text.
long TurnBaudRate(const std::wstring& command);
// The preset commands of a terminal page in the resource language.
template <size_t E, size_t C>
std::vector<const wchar_t*> PresetCommands(const wchar_t* const (&english)[E], const wchar_t* const (&chinese)[C])
{
    if (ActiveResourceLanguage() == LANG_ID_ENGLISH)
        return {english, english + E};
    return {chinese, chinese + C};
}
// One field of a comma-separated text, counted from 0 (empty past the end).
std::wstring CommaField(const std::wstring& text, int index);
