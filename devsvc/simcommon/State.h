// The simulated device's state files below the device root ("\Windows\OvtDevice"):
// "<group>.txt" holds name=value lines (UTF-8) a person can read and edit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace simstate {

inline constexpr const wchar_t* kFolder = L"\\Windows\\OvtDevice";
inline constexpr const wchar_t* kActiveFolder = L"\\Windows\\OvtDevice\\Active";

// Makes sure this library's file layer points at the device root.
void EnsureRoot();
// One lock for every read-modify-write of the state files in this process.
std::mutex& StateMutex();

using Values = std::map<std::string, std::wstring>;
// Under StateMutex.
Values Load(const std::string& group);
bool Save(const std::string& group, const Values& values);

// Load under StateMutex, for one-off reads (writes go through OvtSim::SetValue).
Values LoadGroup(const std::string& group);

// Group value with a default when absent.
std::wstring Get(const Values& v, const std::string& name, const std::wstring& fallback);
long long GetInt(const Values& v, const std::string& name, long long fallback);

// A text the common library hands out by pointer: each text is kept once for the
// process, so the pointer stays valid, also for a caller in a static destructor
// after its thread's own storage has gone.
const char* Intern(const std::string& text);
const wchar_t* Intern(const std::wstring& text);

// The items of a list such as "a|b|c" (empty items left out).
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator);

// A watcher thread's loop: reads the inotify descriptor's events, handing each
// one with a name (its name and mask) to onEvent, until stopFd turns readable.
void RunInotifyLoop(int inotifyFd, int stopFd, const std::function<void(const char* name, uint32_t mask)>& onEvent);

}  // namespace simstate
