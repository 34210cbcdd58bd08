// Shared pieces of the live road tests: a recording host for the fix road
// with the coordinate engine behind WgsToLocal, a loopback reader, a pump.
#pragma once

#include "geodesy/Geodesy.h"
#include "platform/core/MessageQueue.h"
#include "shell/live/FixRoad.h"
#include "tests/PumpUntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Gauss-Kruger on WGS-84, central meridian 117 E, false easting 500 km.
inline CoordSysParams GaussKruger117()
{
    CoordSysParams cs;
    cs.szdDa = 6378137.0;
    // This field takes the inverse flattening (about 298.257), not the flattening itself (about
    // 0.00335).
    cs.szdDf = 298.257223563;
    cs.nTouYin = 0;
    cs.szdCenter = 117.0;
    cs.szlTy = 500000.0;
    cs.szdTk = 1.0;
    return cs;
}

// Coordinate conversion goes to the real engine. The other answers come from fields a test sets
// beforehand, and the calls are stored for checking afterwards. The engine is held by reference,
// so it must outlive this host.
class RecordingFixHost : public IFixRoadHost {
public:
    explicit RecordingFixHost(CGeodesy& geodesy) : geodesy_(geodesy) {}
    void WgsToLocal(double lat, double lon, double h, double& n, double& e, double& up) override
    {
        geodesy_.Wgs84ToLocalGrid(lat, lon, h, n, e, up);
    }
    void ReceiverDataArrived() override { ++dataArrived; }
    bool NmeaPortIsOpen() override { return nmeaOpen; }
    void WriteNmea(const std::wstring& s) override { nmea.push_back(s); }
    void SendToPositionClients(const std::string& bytes) override
    {
        nav.push_back(bytes);
        // Sending is optional: calling an empty std::function would throw, so tests that only
        // inspect nav can leave it unset.
        if (sendNav)
            sendNav(bytes);
    }
    void SendSolutionToRecordDialog() override { calls.push_back("record-dialog"); }
    void RunAutomaticRecording() override { calls.push_back("auto-record"); }
    void DistributeSolution(bool toMapView) override { calls.push_back(toMapView ? "distribute+map" : "distribute"); }
    bool ReferenceStation(double xyz[3]) override
    {
        // With no base known, xyz stays as the caller passed it and only the return value tells.
        if (!baseKnown)
            return false;
        for (int i = 0; i < 3; ++i)
            xyz[i] = base[i];
        return true;
    }
    bool StaticRecordingOn() override { return staticOn; }
    bool StaticHasHeader() override { return staticHeader; }
    // Setting the flag makes StaticHasHeader answer true from now on, so a second header shows up
    // as headers going above 1.
    void StaticWriteHeader(const SolutionRecord&) override { staticHeader = true; ++headers; }
    void StaticAppend(const uint8_t* bytes, size_t length) override
    {
        // Keeps only the number in bytes 4 and 5, low byte first: 0x01, 0x02 gives 1 + 2 * 256 =
        // 513. A block shorter than six bytes is noted as -1 instead of being read past its end.
        staticBlocks.push_back(length >= 6 ? bytes[4] | (bytes[5] << 8) : -1);
    }
    void StaticElapsed(uint32_t seconds) override { elapsed.push_back(seconds); }

    int dataArrived = 0;
    bool nmeaOpen = false;
    std::vector<std::wstring> nmea;
    std::vector<std::string> nav;
    std::function<void(const std::string&)> sendNav;
    std::vector<std::string> calls;
    bool baseKnown = false;
    double base[3] = {0, 0, 0};
    bool staticOn = false;
    bool staticHeader = false;
    int headers = 0;
    std::vector<int> staticBlocks;
    std::vector<uint32_t> elapsed;

private:
    CGeodesy& geodesy_;
};


// A plain loopback TCP client that collects what it receives.
class LoopbackReader {
public:
    explicit LoopbackReader(unsigned port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket is still blocking here, so the outcome is final when the constructor returns.
        connected = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // Must follow connect: on a non-blocking socket connect would normally return at once with
        // EINPROGRESS, and connected would be false.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~LoopbackReader() { close(fd_); }
    const std::string& Poll()
    {
        char buffer[4096];
        ssize_t n;
        // Drains what has arrived and stops at 0 (peer closed) or -1 (nothing waiting). Since
        // bytes is never cleared, the result is everything received since the connection, not just
        // the latest part.
        while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        return bytes;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the whole test process.
    void Send(const std::string& data) { ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); }
    bool connected = false;
    std::string bytes;

private:
    int fd_ = -1;
};

// Splits at CR LF; a trailing piece without one is left out.
inline std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        // Steps over both CR and LF. "a\r\n\r\nb" gives "a" and an empty line, and "b" is left
        // out.
        start = end + 2;
    }
    return lines;
}
