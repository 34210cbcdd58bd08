/*
 * Plays the device's power driver in memory: the profile given at construction decides which
 * queries succeed, and a switching call is logged, given a result and, on success, recorded. The
 * scripting calls set those results beforehand and the readers fetch the recorded state
 * afterwards. One mutex guards this state, so calls may come from several threads.
 */
#include "receiver/OemPowerService.h"

bool CSimulatedOemPower::QueryEntryCount(uint32_t& count, uint32_t& second)
{
    std::lock_guard lock(mutex_);
    if (profile_ != Profile::kService) return false;
    count = 2;
    second = 1;
    return true;
}

bool CSimulatedOemPower::QueryEntryKind(uint32_t index, uint32_t& kind, uint32_t& valid)
{
    std::lock_guard lock(mutex_);
    if (profile_ != Profile::kService || index > 1) return false;
    kind = index;
    valid = 1;
    return true;
}

uint32_t CSimulatedOemPower::SetLine(uint32_t id, bool on)
{
    std::lock_guard lock(mutex_);
    log_.push_back("line " + std::to_string(id) + (on ? " on" : " off"));
    uint32_t word = 0;
    // One queue serves SetLine and SetLineOption: a call takes the front word, whichever of the
    // two it is, and an empty queue means success.
    if (!scripted_.empty()) {
        word = scripted_.front();
        scripted_.erase(scripted_.begin());
    }
    // A refused call leaves the recorded state as it was, though it is already in the log.
    if (word == 0) lines_[id] = on;
    return word;
}

uint32_t CSimulatedOemPower::SetLineOption(uint32_t id, uint32_t value)
{
    std::lock_guard lock(mutex_);
    log_.push_back("option " + std::to_string(id) + " " + std::to_string(value));
    uint32_t word = 0;
    if (!scripted_.empty()) {
        word = scripted_.front();
        scripted_.erase(scripted_.begin());
    }
    if (word == 0) options_[id] = value;
    return word;
}

bool CSimulatedOemPower::PlatformName(std::wstring& name, uint32_t& bytes)
{
    std::lock_guard lock(mutex_);
    name = profile_ == Profile::kRovalinkPro ? L"ROVALINK PRO" : L"PELAGOR SIM";
    // Counted in two-byte units with the NUL, whatever the size of wchar_t: 12 characters give 26
    // bytes.
    bytes = uint32_t((name.size() + 1) * sizeof(char16_t));
    return true;
}

bool CSimulatedOemPower::OpenPco(uint32_t& error)
{
    std::lock_guard lock(mutex_);
    if (hasPco_) return true;
    error = 2;  // no such device
    return false;
}

bool CSimulatedOemPower::SwitchPco(bool on, uint32_t& error)
{
    std::lock_guard lock(mutex_);
    log_.push_back(std::string("pco ") + (on ? "on" : "off"));
    // Stays in force for later calls until ScriptPcoError replaces it, unlike the line results,
    // which are used once.
    error = pcoError_;
    if (error != 0) return false;
    pcoOn_ = on;
    return true;
}

void CSimulatedOemPower::ScriptLineResult(uint32_t word)
{
    std::lock_guard lock(mutex_);
    scripted_.push_back(word);
}

void CSimulatedOemPower::ScriptPcoError(uint32_t error)
{
    std::lock_guard lock(mutex_);
    pcoError_ = error;
}

bool CSimulatedOemPower::LineOn(uint32_t id) const
{
    std::lock_guard lock(mutex_);
    auto it = lines_.find(id);
    return it != lines_.end() && it->second;
}

uint32_t CSimulatedOemPower::LineOption(uint32_t id) const
{
    std::lock_guard lock(mutex_);
    auto it = options_.find(id);
    return it == options_.end() ? 0 : it->second;
}

bool CSimulatedOemPower::PcoOn() const
{
    std::lock_guard lock(mutex_);
    return pcoOn_;
}

std::vector<std::string> CSimulatedOemPower::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}
