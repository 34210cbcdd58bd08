// The handheld's OEM power-control service and its "PCO1:" switch, as the
// peripheral power lines use them. CSimulatedOemPower stands in for the
// device's driver: it keeps each line's state and option and logs every call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class IOemPowerService {
public:
    virtual ~IOemPowerService() = default;
    // Entry count of the power-control service: two words, both non-zero when present.
    virtual bool QueryEntryCount(uint32_t& count, uint32_t& second) = 0;
    virtual bool QueryEntryKind(uint32_t index, uint32_t& kind, uint32_t& valid) = 0;
    // Result word: 0 success; 1, 3, 7 refused; 8 busy; other failure.
    virtual uint32_t SetLine(uint32_t identifier, bool on) = 0;
    virtual uint32_t SetLineOption(uint32_t identifier, uint32_t value) = 0;
    // Platform name and the size in bytes the service returned (with the NUL).
    virtual bool PlatformName(std::wstring& name, uint32_t& bytesReturned) = 0;
    // "PCO1:": open (false with the platform error when there is no such
    // device) and switch; the switch reports success or a platform error.
    virtual bool OpenPco(uint32_t& error) = 0;
    virtual bool SwitchPco(bool on, uint32_t& error) = 0;
    virtual void ClosePco() = 0;
};

class CSimulatedOemPower : public IOemPowerService {
public:
    enum class Profile { kNone, kService, kRovalinkPro };
    explicit CSimulatedOemPower(Profile profile = Profile::kNone, bool hasPco = false)
        : profile_(profile), hasPco_(hasPco) {}

    bool QueryEntryCount(uint32_t& count, uint32_t& second) override;
    bool QueryEntryKind(uint32_t index, uint32_t& kind, uint32_t& valid) override;
    uint32_t SetLine(uint32_t identifier, bool on) override;
    uint32_t SetLineOption(uint32_t identifier, uint32_t value) override;
    bool PlatformName(std::wstring& name, uint32_t& bytesReturned) override;
    bool OpenPco(uint32_t& error) override;
    bool SwitchPco(bool on, uint32_t& error) override;
    void ClosePco() override {}

    // Scripts the next result word of SetLine / SetLineOption (0 by default).
    void ScriptLineResult(uint32_t word);
    void ScriptPcoError(uint32_t error);  // 0: the switch succeeds

    // Recorded state by line identifier.
    bool LineOn(uint32_t identifier) const;
    uint32_t LineOption(uint32_t identifier) const;
    bool PcoOn() const;
    std::vector<std::string> Log() const;

private:
    mutable std::mutex mutex_;
    Profile profile_;
    bool hasPco_;
    std::map<uint32_t, bool> lines_;
    std::map<uint32_t, uint32_t> options_;
    std::vector<uint32_t> scripted_;
    uint32_t pcoError_ = 0;
    bool pcoOn_ = false;
    std::vector<std::string> log_;
};
