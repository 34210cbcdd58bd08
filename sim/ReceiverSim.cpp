/*
 * Carries bytes between two terminal ports and a SimEngine, on a thread of its own. Start opens
 * both ports and a wake pipe, then launches Run, which sleeps in poll until input arrives or a
 * block falls due, feeds the engine, moves its clock on and writes out what it queued. The engine
 * is shared with the caller's thread, so each use of it after Start holds mutex_, while the port
 * writes happen outside the lock. Stop must end the thread before it closes the descriptors.
 */
#include "sim/ReceiverSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr int64_t kGpsEpochUnix = 315964800;  // 1980-01-06 00:00:00 UTC
// GPS time has no leap seconds, so it is ahead of UTC by this count. The same 18 is applied to any
// date.
constexpr int kLeapSeconds = 18;

// With VMIN and VTIME at zero a read returns at once with whatever is there. On failure errno is
// left for OpenPort to report.
bool MakeRaw(int fd, speed_t speed)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// 57600 has no case of its own and shares the default with unlisted rates.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 115200: return B115200;
    default: return B57600;
    }
}

}  // namespace

void GpsTimeNow(uint16_t& week, double& secondsOfWeek)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    GpsTimeAt(std::chrono::duration<double>(now).count(), week, secondsOfWeek);
}

// 604800 is the seconds in a week. One week after the GPS epoch, gps is 604800 + 18 = 604818,
// which gives week 1, second 18.
void GpsTimeAt(double unixSeconds, uint16_t& week, double& secondsOfWeek)
{
    const double gps = unixSeconds - double(kGpsEpochUnix) + kLeapSeconds;
    week = uint16_t(std::floor(gps / 604800.0));
    secondsOfWeek = std::floor(std::fmod(gps, 604800.0));
}

ReceiverSim::ReceiverSim(const SimOptions& options) : options_(options), engine_(options.model) {}

ReceiverSim::~ReceiverSim() { Stop(); }

// On failure the descriptors opened so far stay in `port`, and Start calls Stop to close them. A
// given device leaves keepSlave at -1, which Run uses to tell it from a pty.
bool ReceiverSim::OpenPort(const std::string& device, Port& port, std::string* error)
{
    if (!device.empty()) {
        port.fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (port.fd < 0 || !MakeRaw(port.fd, B57600)) {
            if (error) *error = device + ": " + std::strerror(errno);
            return false;
        }
        port.path = device;
        return true;
    }
    port.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (port.fd < 0 || grantpt(port.fd) != 0 || unlockpt(port.fd) != 0 || ptsname_r(port.fd, name, sizeof name) != 0) {
        if (error) *error = std::string("pty: ") + std::strerror(errno);
        return false;
    }
    fcntl(port.fd, F_SETFL, fcntl(port.fd, F_GETFL) | O_NONBLOCK);
    port.keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw mode also turns off echo; with it on, the simulator's own output would come back to it
    // as input.
    if (port.keepSlave < 0 || !MakeRaw(port.keepSlave, B57600)) {
        if (error) *error = std::string(name) + ": " + std::strerror(errno);
        return false;
    }
    port.path = name;
    return true;
}

bool ReceiverSim::Start(std::string* error)
{
    if (running_) return true;
    if (!OpenPort(options_.mainDevice, main_, error) || !OpenPort(options_.secondDevice, second_, error) ||
        pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        Stop();
        return false;
    }
    mainPath_ = main_.path;
    secondPath_ = second_.path;
    // start_ and running_ are set before the thread exists, because Run reads both from its first
    // pass.
    start_ = std::chrono::steady_clock::now();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ReceiverSim::Stop()
{
    if (running_) {
        running_ = false;
        const char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }
    // The thread uses the descriptors until it ends, so they are closed only after the join.
    // Setting them to -1 makes a second Stop harmless.
    if (thread_.joinable()) thread_.join();
    for (Port* p : {&main_, &second_}) {
        if (p->fd >= 0) ::close(p->fd);
        if (p->keepSlave >= 0) ::close(p->keepSlave);
        p->fd = p->keepSlave = -1;
    }
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

double ReceiverSim::Elapsed() const
{
    const auto real = std::chrono::steady_clock::now() - start_;
    return std::chrono::duration<double>(real).count() * options_.timeScale;
}

// The mutex is not recursive: `f` must not call LastEpoch, CommandLog or WithEngine.
void ReceiverSim::WithEngine(const std::function<void(SimEngine&)>& f)
{
    std::lock_guard lock(mutex_);
    f(engine_);
}

Epoch ReceiverSim::LastEpoch()
{
    std::lock_guard lock(mutex_);
    return engine_.LastEpoch();
}

std::vector<std::string> ReceiverSim::CommandLog()
{
    std::lock_guard lock(mutex_);
    return engine_.CommandLog();
}

void ReceiverSim::WriteOut(Port& port, const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(port.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nobody is reading the line: the rest is lost, as on a real wire.
        return;
    }
}

void ReceiverSim::Run()
{
    uint8_t buffer[4096];
    while (running_) {
        int timeoutMs;
        {
            std::lock_guard lock(mutex_);
            // Simulated seconds become real ones: 0.4 s ahead at timeScale 4 is 0.1 s, a timeout
            // of 101 ms. The extra millisecond makes up for truncation, and the clamp keeps
            // NextDue's huge "nothing due" value within an int.
            const double wait = (engine_.NextDue() - Elapsed()) / options_.timeScale;
            timeoutMs = int(std::clamp(wait * 1000.0 + 1.0, 0.0, 200.0));
        }
        pollfd fds[3] = {{main_.fd, POLLIN, 0}, {second_.fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 3, timeoutMs) < 0 && errno != EINTR) break;
        if (!running_) break;
        Bytes mainOut, secondOut;
        int newBaud = 0;
        {
            std::lock_guard lock(mutex_);
            const double now = Elapsed();
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(main_.fd, buffer, sizeof buffer);
                if (n > 0) engine_.OnMainInput(buffer, size_t(n), now);
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(second_.fd, buffer, sizeof buffer);
                if (n > 0) engine_.OnSecondInput(buffer, size_t(n), now);
            }
            // Input is handled first, so a $JOFF that has just arrived also stops the blocks due
            // now.
            engine_.AdvanceTo(now);
            mainOut = engine_.TakeMainOutput();
            secondOut = engine_.TakeSecondOutput();
            newBaud = engine_.TakeMainBaudChange();
        }
        // A closed other end reports a hang-up until someone opens it again.
        if ((fds[0].revents | fds[1].revents) & POLLHUP) {
            // poll reports a hang-up at once whatever the timeout, so the loop would spin. Waiting
            // on the wake pipe alone slows it down, yet Stop can still cut the wait short.
            pollfd w = {wake_[0], POLLIN, 0};
            ::poll(&w, 1, 20);
        }
        WriteOut(main_, mainOut);
        WriteOut(second_, secondOut);
        if (newBaud && main_.keepSlave < 0) {
            // The replies queued before the change have to leave at the old speed.
            tcdrain(main_.fd);
            MakeRaw(main_.fd, SpeedOf(newBaud));
        }
    }
}

}  // namespace sim
