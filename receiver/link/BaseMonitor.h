// Watches the reference station's position from the correction stream: logs
// the first one and every change to "PelagorBase.txt" in the program folder,
// and warns when the base has moved.
#pragma once
#include <functional>
#include <string>

class CBaseMonitor {
public:
    // The main frame's WGS-84-to-local-grid step (latitude, longitude in
    // degrees, height -> north, east, height); absent: grid values are 0.
    using LocalGrid = std::function<void(double lat, double lon, double h, double& n, double& e, double& up)>;
    void SetLocalGrid(LocalGrid grid) { localGrid_ = std::move(grid); }
    // nExtSourceType 1 (VRS): a moving base is normal, so it is logged, not warned about.
    void SetVirtualReference(bool vrs) { vrs_ = vrs; }

    void CheckBase(double x, double y, double z, int year, int month, int day, int hour, int minute, double second);
    bool GetXYZ(double& x, double& y, double& z) const;
    bool GetBLH(double& latitude, double& longitude, double& height) const;
    bool GetLocal(double& north, double& east, double& height) const;
    bool AppendLog(const std::wstring& text) const;
    static std::wstring LogPath();

private:
    std::wstring PositionLines() const;

    bool haveBase_ = false;
    double x_ = 0, y_ = 0, z_ = 0;
    LocalGrid localGrid_;
    bool vrs_ = false;
    bool warning_ = false;  // a warning box is on screen
};
