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

bool Signalled(HANDLE event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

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

}  // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    Close();
    // The object goes away: whatever was left running must end first.
    if (reader_) WaitForSingleObject(reader_, INFINITE);
    JoinThreads();
}

void CSerialPort::SetNotify(HWND owner, UINT message)
{
    owner_ = owner;
    ownerMessage_ = message;
}

void CSerialPort::SetSecondNotify(HWND window, UINT message)
{
    second_ = window;
    secondMessage_ = message;
    secondEnabled_ = true;
}

void CSerialPort::ClearSecondNotify() { secondEnabled_ = false; }

bool CSerialPort::ApplyLineSettings(DWORD rate)
{
    speed_t speed;
    if (!SpeedOf(rate, speed)) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool CSerialPort::Open(int port, DWORD baud, int /*parity*/, int /*byteSize*/, int /*stopBits*/)
{
    if (open_) return true;
    JoinThreads();  // a close from inside this port's own handler left them for now
    const std::string path = SerialPortMap::HostPath(port);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    fd_ = fd;
    ioctl(fd_, TIOCEXCL);
    if (!ApplyLineSettings(baud)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &lines);  // ptys refuse modem lines; nothing depends on it
    tcflush(fd_, TCIOFLUSH);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    readerStop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writerStop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    portNumber_ = port;
    baud_ = baud;
    if (wakeFd_ < 0 || !readerStop_ || !writerStop_) {
        Close();
        JoinThreads();
        return false;
    }
    reader_ = CreateThread(nullptr, 0, &CSerialPort::ReaderMain, this, 0, &readerId_);
    writer_ = CreateThread(nullptr, 0, &CSerialPort::WriterMain, this, 0, &writerId_);
    open_ = true;
    if (!reader_ || !writer_) {
        Close();
        return false;
    }
    return true;
}

void CSerialPort::Wake()
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void CSerialPort::Close()
{
    open_ = false;
    if (fd_ < 0) {
        if (deliveringTo_ != GetCurrentThreadId()) JoinThreads();
        return;
    }
    if (readerStop_) SetEvent(readerStop_);
    if (writerStop_) SetEvent(writerStop_);
    Wake();
    // Only what came in is thrown away: the last command written before a close
    // ("VARNO,CLOSE," to the module) must still reach the device.
    tcflush(fd_, TCIFLUSH);
    if (writer_) {
        WaitForSingleObject(writer_, kJoinLimitMs);
        CloseHandle(writer_);
        writer_ = 0;
    }
    // Called from inside this port's own receive handler (a failed write), the
    // reader is waiting for us: it ends once the handler returns and is joined
    // at the next Open or Close. Otherwise a pending send is cancelled by the
    // stop event, and the wait below services sends meanwhile.
    if (deliveringTo_ != GetCurrentThreadId()) JoinThreads();
    ::close(fd_);
    fd_ = -1;
}

void CSerialPort::JoinThreads()
{
    if (reader_) {
        if (WaitForSingleObject(reader_, kJoinLimitMs) != WAIT_OBJECT_0) return;  // tried again later
        CloseHandle(reader_);
        reader_ = 0;
    }
    if (writer_) {
        WaitForSingleObject(writer_, INFINITE);
        CloseHandle(writer_);
        writer_ = 0;
    }
    for (HANDLE* h : {&readerStop_, &writerStop_})
        if (*h) {
            CloseHandle(*h);
            *h = 0;
        }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

DWORD CSerialPort::ReaderMain(void* self)
{
    static_cast<CSerialPort*>(self)->ReaderLoop();
    return 0;
}

DWORD CSerialPort::WriterMain(void* self)
{
    static_cast<CSerialPort*>(self)->WriterLoop();
    return 0;
}

void CSerialPort::ReaderLoop()
{
    const int fd = fd_;
    const int wake = wakeFd_;
    std::vector<uint8_t> scratch;
    while (!Signalled(readerStop_)) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        int ready;
        {
            ExternalWaitScope outside;
            ready = ::poll(fds, 2, -1);
        }
        if (Signalled(readerStop_)) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // No peer on the line (a pty whose other side closed): look again shortly.
                ExternalWaitScope outside;
                pollfd w = {wake, POLLIN, 0};
                ::poll(&w, 1, 50);
            }
            continue;
        }
        int queued = 0;
        if (ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0) queued = int(kQueueSize);
        if (queued > int(kQueueSize)) queued = int(kQueueSize);
        uint8_t* buffer = new uint8_t[size_t(queued) + 2];
        const ssize_t got = ::read(fd, buffer, size_t(queued));
        if (got > 0) {
            BOOL delivered = FALSE;
            const HWND owner = owner_;
            const UINT message = ownerMessage_;
            if (owner && message) {
                deliveringTo_ = GetWindowThreadProcessId(owner, nullptr);
                SendMessageCancellable(owner, message, WPARAM(buffer), LPARAM(got), readerStop_, &delivered);
                deliveringTo_ = 0;
            }
            const HWND second = second_;
            if (secondEnabled_ && second && secondMessage_ && !Signalled(readerStop_)) {
                deliveringTo_ = GetWindowThreadProcessId(second, nullptr);
                SendMessageCancellable(second, secondMessage_, WPARAM(buffer), LPARAM(got), readerStop_, &delivered);
                deliveringTo_ = 0;
            }
        }
        delete[] buffer;  // receivers keep no pointer past their handler
    }
}

void CSerialPort::WriterLoop()
{
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == 0 && msg.message == kSerialWriteMessage) {
                auto* bytes = reinterpret_cast<uint8_t*>(msg.wParam);
                if (!Signalled(writerStop_)) WriteBytes(bytes, size_t(msg.lParam));
                delete[] bytes;
            } else if (msg.hwnd != 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (WaitForSingleObject(writerStop_, 500) == WAIT_OBJECT_0) break;
    }
    MSG msg;
    while (PeekMessageW(&msg, 0, kSerialWriteMessage, kSerialWriteMessage, PM_REMOVE))
        delete[] reinterpret_cast<uint8_t*>(msg.wParam);
}

bool CSerialPort::WriteBytes(const uint8_t* bytes, size_t length)
{
    using Clock = std::chrono::steady_clock;
    // A device that never takes the bytes is given 1000 ms plus 10 ms per byte.
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 10 * length);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, bytes + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p = {fd_, POLLOUT, 0};
        ExternalWaitScope outside;
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

bool CSerialPort::Write(const std::wstring& text)
{
    const std::string bytes = WideToMb(text);
    return WriteRaw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool CSerialPort::WriteRaw(const uint8_t* bytes, size_t length)
{
    if (!open_ || fd_ < 0) return false;
    if (length == 0) return true;
    if (WriteBytes(bytes, length)) return true;
    Close();
    return false;
}

bool CSerialPort::PostWrite(const uint8_t* bytes, size_t length)
{
    if (!open_ || !writerId_ || length == 0) return false;
    auto* copy = new uint8_t[length];
    std::copy(bytes, bytes + length, copy);
    if (PostThreadMessageW(writerId_, kSerialWriteMessage, WPARAM(copy), LPARAM(length))) return true;
    delete[] copy;
    return false;
}

bool CSerialPort::SetBaud(DWORD rate)
{
    if (!open_ || fd_ < 0 || !ApplyLineSettings(rate)) return false;
    baud_ = rate;
    return true;
}

DWORD CSerialPort::EscapeFunction(DWORD code)
{
    const char* name = EscapeName(code);
    if (!open_ || fd_ < 0 || !name) return 0;
    int bit = (code == SETRTS || code == CLRRTS) ? TIOCM_RTS : TIOCM_DTR;
    // ptys have no modem lines: the call is recorded and counts as done.
    ioctl(fd_, (code == SETRTS || code == SETDTR) ? TIOCMBIS : TIOCMBIC, &bit);
    std::lock_guard lock(logMutex_);
    modemLog_.push_back(std::to_string(GetTickCount()) + " " + name);
    return 1;
}

std::vector<std::string> CSerialPort::ModemLineLog() const
{
    std::lock_guard lock(logMutex_);
    return modemLog_;
}
