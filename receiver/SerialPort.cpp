#include "receiver/SerialPort.h"

#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"
#include "receiver/SerialPortMap.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t kQueueSize = 16384;
constexpr DWORD kJoinLimitMs = 3000;

bool SpeedOf(DWORD rate, speed_t& speed)
{
    static constexpr std::pair<DWORD, speed_t> kRates[] = {
        {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},     {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (auto [r, s] : kRates)
        if (r == rate) {
            speed = s;
            return true;
        }
    return false;
}

const char* EscapeName(DWORD code)
{
    switch (code) {
    case SETRTS: return "SETRTS";
    case CLRRTS: return "CLRRTS";
    case SETDTR: return "SETDTR";
    case CLRDTR: return "CLRDTR";
    default: return nullptr;
    }
}

uint64_t Pack(HWND window, UINT message) { return (uint64_t(window) << 32) | message; }
HWND WindowOf(uint64_t target) { return HWND(target >> 32); }
UINT MessageOf(uint64_t target) { return UINT(target & 0xFFFFFFFFu); }

}  // namespace

struct CSerialPort::Session {
    int fd = -1;
    int wakeFd = -1;
    HANDLE readerStop = 0, writerStop = 0;
    // Set at each queued write, so the writer takes it at once.
    HANDLE writeReady = 0;
    HANDLE reader = 0, writer = 0;
    DWORD writerId = 0;
    // Bytes handed to the writer and not yet written (or given up).
    std::atomic<size_t> queued{0};
    std::shared_ptr<Targets> targets;
    std::atomic<bool> stopping{false};
    std::atomic<bool> lost{false};
    // Thread whose handler the reader is waiting for, 0 when not sending.
    std::atomic<DWORD> deliveringTo{0};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        CloseDevice();
        for (HANDLE h : {reader, writer, readerStop, writerStop, writeReady})
            if (h) CloseHandle(h);
        if (wakeFd >= 0) ::close(wakeFd);
    }
    void CloseDevice()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Tells both threads to end and lifts them out of any wait on the device.
    void Stop()
    {
        stopping = true;
        if (readerStop) SetEvent(readerStop);
        if (writerStop) SetEvent(writerStop);
        const uint64_t one = 1;
        if (wakeFd >= 0) [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    bool WriteAll(const uint8_t* bytes, size_t length);
    void ReaderLoop();
    void WriterLoop();
    // A platform thread running 'loop' on its own reference to the session.
    HANDLE Start(void (Session::*loop)(), const std::shared_ptr<Session>& self, DWORD* id);
};

HANDLE CSerialPort::Session::Start(void (Session::*loop)(), const std::shared_ptr<Session>& self, DWORD* id)
{
    struct Launch {
        std::shared_ptr<Session> session;
        void (Session::*loop)();
    };
    auto* launch = new Launch{self, loop};
    HANDLE h = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            std::unique_ptr<Launch> l(static_cast<Launch*>(p));
            ((*l->session).*(l->loop))();
            return 0;
        },
        launch, 0, id);
    if (!h) delete launch;
    return h;
}

bool CSerialPort::Session::WriteAll(const uint8_t* bytes, size_t length)
{
    using Clock = std::chrono::steady_clock;
    // A device that never takes the bytes is given 1000 ms plus 10 ms per byte.
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 10 * length);
    size_t done = 0;
    while (done < length) {
        if (stopping) return false;
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // A close lifts a writer out of this wait at once.
        pollfd p[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        ExternalWaitScope outside;
        if (::poll(p, 2, int(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

void CSerialPort::Session::ReaderLoop()
{
    constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;
    while (!stopping) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready;
        {
            ExternalWaitScope outside;
            ready = ::poll(fds, 2, -1);
        }
        if (stopping) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            lost = true;
            break;
        }
        const short events = fds[0].revents;
        if (!(events & (POLLIN | kHangUp))) continue;
        ssize_t got = 0;
        int error = 0;
        if (events & POLLIN) {
            int queued = 0;
            if (ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0) queued = int(kQueueSize);
            if (queued > int(kQueueSize)) queued = int(kQueueSize);
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(queued) + 2]);
            got = ::read(fd, buffer.get(), size_t(queued));
            error = got < 0 ? errno : 0;
            if (got > 0) {
                // Receivers keep no pointer past their handler; the buffer goes after both sends.
                const uint64_t first = targets->owner;
                if (WindowOf(first) && MessageOf(first)) {
                    deliveringTo = GetWindowThreadProcessId(WindowOf(first), nullptr);
                    SendMessageCancellable(WindowOf(first), MessageOf(first), WPARAM(buffer.get()), LPARAM(got),
                                           readerStop);
                    deliveringTo = 0;
                }
                const uint64_t second = targets->second;
                if (!stopping && WindowOf(second) && MessageOf(second)) {
                    deliveringTo = GetWindowThreadProcessId(WindowOf(second), nullptr);
                    SendMessageCancellable(WindowOf(second), MessageOf(second), WPARAM(buffer.get()),
                                           LPARAM(got), readerStop);
                    deliveringTo = 0;
                }
                continue;
            }
        }
        // Input that a purge took away between the poll and the read.
        if (!(events & kHangUp) && (got == 0 || error == EAGAIN || error == EINTR)) continue;
        // The line hung up: a hung-up tty reads 0 bytes for ever and never comes
        // back; only a new open of the device (plugged in again) does.
        lost = true;
        break;
    }
}

void CSerialPort::Session::WriterLoop()
{
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == 0 && msg.message == kSerialWriteMessage) {
                std::unique_ptr<uint8_t[]> bytes(reinterpret_cast<uint8_t*>(msg.wParam));
                if (!stopping) WriteAll(bytes.get(), size_t(msg.lParam));
                queued -= size_t(msg.lParam);
            } else if (msg.hwnd != 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        const HANDLE wake[2] = {writerStop, writeReady};
        if (WaitForMultipleObjects(2, wake, FALSE, 500) == WAIT_OBJECT_0) break;
    }
    MSG msg;
    while (PeekMessageW(&msg, 0, kSerialWriteMessage, kSerialWriteMessage, PM_REMOVE))
        delete[] reinterpret_cast<uint8_t*>(msg.wParam);
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::IsOpen() const { return open_ && !(session_ && session_->lost); }

bool CSerialPort::LineLost() const { return session_ && session_->lost; }

void CSerialPort::SetNotify(HWND owner, UINT message) { targets_->owner = Pack(owner, message); }

void CSerialPort::SetSecondNotify(HWND window, UINT message) { targets_->second = Pack(window, message); }

void CSerialPort::ClearSecondNotify() { targets_->second = 0; }

bool CSerialPort::ApplyLineSettings(DWORD rate)
{
    speed_t speed;
    if (!SpeedOf(rate, speed)) return false;
    const int fd = session_->fd;
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool CSerialPort::Open(int port, DWORD baud, int /*parity*/, int /*byteSize*/, int /*stopBits*/)
{
    if (IsOpen()) return true;
    Close();  // what a hung-up line left behind
    const std::string path = SerialPortMap::HostPath(port);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    auto s = std::make_shared<Session>();
    s->fd = fd;
    s->targets = targets_;
    session_ = s;
    ioctl(fd, TIOCEXCL);
    if (!ApplyLineSettings(baud)) {
        session_.reset();
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);  // ptys refuse modem lines; nothing depends on it
    tcflush(fd, TCIOFLUSH);
    s->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s->readerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s->writerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s->writeReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (s->wakeFd < 0 || !s->readerStop || !s->writerStop || !s->writeReady) {
        session_.reset();
        return false;
    }
    portNumber_ = port;
    baud_ = baud;
    s->reader = s->Start(&Session::ReaderLoop, s, nullptr);
    s->writer = s->Start(&Session::WriterLoop, s, &s->writerId);
    open_ = true;
    if (!s->reader || !s->writer) {
        Close();
        return false;
    }
    return true;
}

void CSerialPort::Close()
{
    open_ = false;
    std::shared_ptr<Session> s = std::move(session_);
    if (!s) return;
    s->Stop();
    // Only what came in is thrown away: the last command written before a close
    // ("VARNO,CLOSE," to the module) must still reach the device.
    tcflush(s->fd, TCIFLUSH);
    // The writer leaves any wait on the device at the stop, so this is short.
    if (s->writer) WaitForSingleObject(s->writer, INFINITE);
    // Called from inside this port's own receive handler, the reader is waiting
    // for us and ends once the handler returns; it touches the device no more,
    // so the device closes now and a new Open may take the same descriptor.
    // Otherwise a pending send is cancelled by the stop, and the wait below
    // services sends meanwhile. A reader still busy in a handler of another
    // thread past the limit ends by itself and takes the session with it.
    if (s->deliveringTo != GetCurrentThreadId() && s->reader &&
        WaitForSingleObject(s->reader, kJoinLimitMs) != WAIT_OBJECT_0 && s->deliveringTo == 0)
        return;  // the device stays with the session until its reader lets go of it
    s->CloseDevice();
}

bool CSerialPort::Write(const std::wstring& text)
{
    const std::string bytes = WideToMb(text);
    return WriteRaw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool CSerialPort::WriteRaw(const uint8_t* bytes, size_t length)
{
    if (!IsOpen()) return false;
    if (length == 0) return true;
    if (session_->WriteAll(bytes, length)) return true;
    Close();
    return false;
}

bool CSerialPort::PostWrite(const uint8_t* bytes, size_t length, size_t maxQueued)
{
    if (!IsOpen() || !session_->writerId || length == 0) return false;
    Session& s = *session_;
    // Only this thread adds to the count, so it cannot pass the bound between the check and the add.
    if (s.queued.load() + length > maxQueued) return false;
    auto* copy = new uint8_t[length];
    std::copy(bytes, bytes + length, copy);
    s.queued += length;
    if (PostThreadMessageW(s.writerId, kSerialWriteMessage, WPARAM(copy), LPARAM(length))) {
        SetEvent(s.writeReady);
        return true;
    }
    s.queued -= length;
    delete[] copy;
    return false;
}

size_t CSerialPort::QueuedBytes() const { return session_ ? session_->queued.load() : 0; }

bool CSerialPort::SetBaud(DWORD rate)
{
    if (!IsOpen() || !ApplyLineSettings(rate)) return false;
    baud_ = rate;
    return true;
}

DWORD CSerialPort::EscapeFunction(DWORD code)
{
    const char* name = EscapeName(code);
    if (!IsOpen() || !name) return 0;
    int bit = (code == SETRTS || code == CLRRTS) ? TIOCM_RTS : TIOCM_DTR;
    // ptys have no modem lines: the call is recorded and counts as done.
    ioctl(session_->fd, (code == SETRTS || code == SETDTR) ? TIOCMBIS : TIOCMBIC, &bit);
    std::lock_guard lock(logMutex_);
    modemLog_.push_back(std::to_string(GetTickCount()) + " " + name);
    return 1;
}

std::vector<std::string> CSerialPort::ModemLineLog() const
{
    std::lock_guard lock(logMutex_);
    return modemLog_;
}
