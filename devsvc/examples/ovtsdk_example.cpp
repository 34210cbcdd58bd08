// A client of the device-services library, built against the installed headers
// and library only: lists the serial ports, prints the system information, and
// waits (at most the seconds given) for a port to arrive. With --echo PORT it
// instead sends a line through a remote socket to an echo server on the
// handheld's side (127.0.0.1:PORT) and prints what comes back. With --signal it
// blinks the first LED green for a second and beeps. With --scan SECONDS it
// listens to the barcode scanner and prints the first scan.
#include <OrvelVantrik/OvtSdkCpp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SP = OrvelVantrik::SerialPorts;
namespace SI = OrvelVantrik::System::SystemInformation;
namespace RS = OrvelVantrik::RemoteSockets;
namespace IN = OrvelVantrik::Indicators;
namespace SC = OrvelVantrik::Scanner;

namespace {

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

class ArrivalListener : public SP::SerialPortListener {
public:
    // Anything but an attachment is dropped before the lock is taken. The port is stored before
    // the notification, under the same mutex WaitForNew reads with, so a woken waiter finds it in
    // the list.
    void SerialPortEventCallback(SP::SerialPortEvent const& e) override
    {
        if (!dynamic_cast<SP::AttachedEvent const*>(&e))
            return;
        std::lock_guard lock(mutex_);
        arrived_.push_back(e.GetSourcePort());
        changed_.notify_all();
    }
    // The first port to arrive that was not there at the start.
    bool WaitForNew(const std::vector<std::wstring>& known, int seconds, std::wstring* port)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first sleep and at each wake-up, so a port that
        // arrived before this call counts and a spurious wake-up changes nothing. With known =
        // {COM1} and arrived_ = {COM1, COM7}, COM1 is passed over and *port becomes COM7. On a
        // timeout *port is left as it was.
        return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (const auto& p : arrived_)
                if (std::find(known.begin(), known.end(), p) == known.end()) {
                    *port = p;
                    return true;
                }
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::wstring> arrived_;
};

// Told on the library's scanner thread; the main thread waits for it.
class ScanListener : public SC::ScannedDataReceiver {
public:
    // Scans are appended, not overwritten, so WaitForScan still returns the first one when several
    // come in before the main thread wakes.
    void ScannedDataEventCallback(SC::ScannedData const& data) override
    {
        std::lock_guard lock(mutex_);
        scans_.push_back(data);
        changed_.notify_all();
    }
    bool WaitForScan(int seconds, SC::ScannedData* first)
    {
        std::unique_lock lock(mutex_);
        // False means the time ran out with the list still empty; *first is written only on
        // success.
        if (!changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return !scans_.empty(); }))
            return false;
        *first = scans_.front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SC::ScannedData> scans_;
};

// The listener is a local object, so it is deregistered right after the wait, ahead of both
// returns. The result is the exit status: 0 for a scan, 1 for a timeout.
int ListenForScan(int seconds)
{
    ScanListener listener;
    SC::RegisterWithScanner(&listener);
    std::printf("scanning\n");
    // Output to a pipe is buffered, so without the flush a program reading it would not see this
    // line until the end. It comes after the registration, so a reader can take it as the sign to
    // start scanning.
    std::fflush(stdout);
    SC::ScannedData scan;
    const bool got = listener.WaitForScan(seconds, &scan);
    SC::DeregisterWithScanner(&listener);
    if (!got) {
        std::printf("no scan\n");
        return 1;
    }
    std::printf("scanned: %s: %s\n", Narrow(scan.SymbologyName).c_str(), Narrow(scan.Data).c_str());
    return 0;
}

int RemoteEcho(int port)
{
    if (RS::startup() != 0) {
        std::printf("remote sockets unavailable\n");
        return 1;
    }
    const RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockStream, 0);
    RS::sockaddr_in to{};
    to.sin_family = RS::kAfInet;
    // The parentheses keep a function-like htons macro from a system header from being expanded
    // here. Port 8080, 0x1F90, goes out as the bytes 1F 90.
    to.sin_port = (RS::htons)(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = RS::inet_addr("127.0.0.1");
    const char line[] = "echo me";
    std::string back;
    // The order of the tests matters: connect needs a valid socket and send a connected one. The
    // send must take all 7 characters of "echo me"; the closing zero is not sent.
    if (s < 0 || RS::connect(s, reinterpret_cast<RS::sockaddr*>(&to), sizeof to) != 0 ||
        RS::send(s, line, sizeof line - 1, 0) != static_cast<int>(sizeof line - 1)) {
        // The error code is read before terminate shuts the library down.
        std::printf("remote socket error %d\n", RS::WSAGetLastError());
        RS::terminate();
        return 1;
    }
    // A stream may split the reply: "echo" and then " me" gives 4 and then 7 bytes, and the loop
    // ends at 7.
    while (back.size() < sizeof line - 1) {
        // select changes the set it is given, so the set and the time limit are built anew for
        // each pass.
        RS::fd_set readable;
        RS::FdZero(&readable);
        RS::FdSet(s, &readable);
        RS::timeval limit{30, 0};
        char buf[64];
        int n = 0;
        // The 30 seconds apply to each wait, not to the whole reply. A timeout, a closed
        // connection or an error ends the loop; what has come so far is still printed, and the
        // comparison then returns 1.
        if (RS::select(0, &readable, nullptr, nullptr, &limit) != 1 || (n = RS::recv(s, buf, sizeof buf, 0)) <= 0)
            break;
        back.append(buf, static_cast<size_t>(n));
    }
    RS::close(s);
    RS::terminate();
    std::printf("echoed: %s\n", back.c_str());
    return back == line ? 0 : 1;
}

int Signal()
{
    IN::LED* led = IN::LED::GetLEDInstance();
    IN::Pattern blink;
    blink.colourA = L"on";
    blink.timeA = 150;
    blink.colourB = L"off";
    blink.timeB = 150;
    blink.repeat = 3;
    blink.pause = 300;
    led->SetPattern(blink);
    // Keeps the pattern in place for a second before Dispose gives up the LED.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("led %s: blinked %s\n", Narrow(IN::LED::EnumerateLEDs().front()).c_str(),
                Narrow(led->GetOnColour()).c_str());
    led->Dispose();
    if (OrvelVantrik::Sound::HasBeeper()) {
        OrvelVantrik::Sound::PlayTone(880, 250, 60);
        std::printf("tone: 880 Hz for 250 ms\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A mode that takes a value is chosen only when the value is there: "--echo" alone falls
    // through to the listing and exits with 0.
    if (argc > 1 && std::string(argv[1]) == "--signal")
        return Signal();
    if (argc > 2 && std::string(argv[1]) == "--echo")
        return RemoteEcho(std::atoi(argv[2]));
    if (argc > 2 && std::string(argv[1]) == "--scan")
        return ListenForScan(std::atoi(argv[2]));
    // atoi gives 0 for text that is not a number, so "--wait abc" lists the ports and properties
    // and leaves without listening.
    const int waitSeconds = argc > 2 && std::string(argv[1]) == "--wait" ? std::atoi(argv[2]) : 0;
    const std::vector<std::wstring> ports = SP::EnumeratePorts();
    for (const auto& p : ports)
        std::printf("port %s: %s\n", Narrow(p).c_str(), Narrow(SP::GetPortDescription(p)).c_str());
    for (const auto& prop : SI::SystemInformation())
        std::printf("%s: %s\n", Narrow(prop.first).c_str(), Narrow(prop.second).c_str());
    if (waitSeconds <= 0)
        return 0;
    ArrivalListener listener;
    SP::RegisterSerialPortListener(listener);
    std::printf("listening\n");
    std::fflush(stdout);
    std::wstring port;
    // The list printed above is the baseline: a port in it that is unplugged and plugged in again
    // does not end the wait.
    const bool arrived = listener.WaitForNew(ports, waitSeconds, &port);
    SP::DeregisterSerialPortListener(listener);
    if (!arrived) {
        std::printf("no port arrived\n");
        return 1;
    }
    std::printf("arrived: %s\n", Narrow(port).c_str());
    return 0;
}
