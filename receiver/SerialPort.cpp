#include "receiver/SerialPort.h"

#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/core/Window.h"
#include "receiver/SerialPortMap.h"

#include <algorithm>
#include <atomic>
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
// A closing port gives its last words (and the write under way before them) at
// most this long on the line.
constexpr DWORD kLastWordsLimitMs = 3000;
// How often a writer finishing its last words looks at the platform clock, which
// may be a test's manual one.
constexpr int kLastWordsPollMs = 20;
std::atomic<int> g_runningThreads{0};

// One second beside the line time of the bytes at the port's rate (ten bits a
// byte), never more than the limit.
uint64_t LastWordsAllowanceMs(size_t bytes, DWORD baud)
{
    const uint64_t lineMs = baud ? uint64_t(bytes) * 10000 / baud : kLastWordsLimitMs;
    return std::min<uint64_t>(1000 + lineMs, kLastWordsLimitMs);
}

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
    // Wakes the reader (and a synchronous write) at a close; stays set.
    int wakeFd = -1;
    // Wakes the writer out of a write; the writer clears it.
    int writerWakeFd = -1;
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
    // A close that leaves the writer its last words: the reader ends, the writer
    // drops what is queued, finishes the write under way, then writes them.
    std::atomic<bool> ending{false};
    std::string lastWords;  // set before 'ending'
    uint64_t endedAt = 0;   // platform time of the close, set before 'ending'
    std::atomic<DWORD> baud{0};
    std::atomic<bool> readerEnded{false};
    std::atomic<bool> writerEnded{false};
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
        for (int f : {wakeFd, writerWakeFd})
            if (f >= 0) ::close(f);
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
        Wake(wakeFd);
        Wake(writerWakeFd);
    }
    // Ends the reader and has the writer say the last words, then end.
    void End(std::string words)
    {
        lastWords = std::move(words);
        endedAt = PlatformClock::NowMs();
        ending = true;
        if (readerStop) SetEvent(readerStop);
        if (writeReady) SetEvent(writeReady);
        Wake(wakeFd);
        Wake(writerWakeFd);
    }
    static void Wake(int eventFd)
    {
        const uint64_t one = 1;
        if (eventFd >= 0) [[maybe_unused]] ssize_t n = ::write(eventFd, &one, sizeof one);
    }
    bool Done() const { return stopping || ending; }
    // Writes until all is written, the line fails or the time is up; returns the
    // bytes written. wake: the event that lifts the wait. finishBy (the writer's
    // own): once the port is ending, the platform time by which the write under
    // way and the last words must be out, counted from the close at the first look.
    size_t WriteAll(const uint8_t* bytes, size_t length, int wake, uint64_t* finishBy);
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
            ++g_runningThreads;
            {
                std::unique_ptr<Launch> l(static_cast<Launch*>(p));
                ((*l->session).*(l->loop))();
            }
            --g_runningThreads;
            return 0;
        },
        launch, 0, id);
    if (!h) delete launch;
    return h;
}

size_t CSerialPort::Session::WriteAll(const uint8_t* bytes, size_t length, int wake, uint64_t* finishBy)
{
    using Clock = std::chrono::steady_clock;
    // A device that never takes the bytes is given 1000 ms plus 10 ms per byte.
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 10 * length);
    size_t done = 0;
    while (done < length) {
        if (stopping) return done;
        if (finishBy && ending && !*finishBy)
            *finishBy = endedAt + LastWordsAllowanceMs(length - done + lastWords.size(), baud);
        const ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return done;
        int waitMs;
        if (finishBy && *finishBy) {
            if (PlatformClock::NowMs() >= *finishBy) return done;
            waitMs = kLastWordsPollMs;
        } else {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return done;
            waitMs = int(left);
        }
        // A close lifts a writer out of this wait at once.
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
        int ready;
        {
            ExternalWaitScope outside(p, 2);
            ready = ::poll(p, 2, waitMs);
        }
        if (ready < 0 && errno != EINTR) return done;
        uint64_t count;
        if (wake == writerWakeFd && (p[1].revents & POLLIN))
            [[maybe_unused]] ssize_t r = ::read(writerWakeFd, &count, sizeof count);
    }
    return done;
}

void CSerialPort::Session::ReaderLoop()
{
    constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;
    while (!Done()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready;
        {
            ExternalWaitScope outside(fds, 2);
            ready = ::poll(fds, 2, -1);
        }
        if (Done()) break;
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
                if (!Done() && WindowOf(second) && MessageOf(second)) {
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
    readerEnded = true;
}

void CSerialPort::Session::WriterLoop()
{
    uint64_t finishBy = 0;
    // The line holds no write cut short: the last words may follow.
    bool clean = true;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == 0 && msg.message == kSerialWriteMessage) {
                std::unique_ptr<uint8_t[]> bytes(reinterpret_cast<uint8_t*>(msg.wParam));
                const size_t length = size_t(msg.lParam);
                // What waits in the queue at a close is worth nothing to the device.
                if (!Done()) {
                    const size_t written = WriteAll(bytes.get(), length, writerWakeFd, &finishBy);
                    clean = written == 0 || written == length;
                }
                queued -= length;
            } else if (msg.hwnd != 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (ending) {
            // Whole after whole writes, or not at all: never spliced into a write cut short.
            if (clean && !stopping && !lastWords.empty())
                WriteAll(reinterpret_cast<const uint8_t*>(lastWords.data()), lastWords.size(), writerWakeFd,
                         &finishBy);
            break;
        }
        const HANDLE wake[2] = {writerStop, writeReady};
        if (WaitForMultipleObjects(2, wake, FALSE, 500) == WAIT_OBJECT_0) break;
    }
    MSG msg;
    while (PeekMessageW(&msg, 0, kSerialWriteMessage, kSerialWriteMessage, PM_REMOVE)) {
        delete[] reinterpret_cast<uint8_t*>(msg.wParam);
        queued -= size_t(msg.lParam);
    }
    // After last words the device is let go here, unless the reader may still use it.
    if (ending && readerEnded) CloseDevice();
    writerEnded = true;
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::IsOpen() const { return open_ && !(session_ && session_->lost); }

bool CSerialPort::LineLost() const { return session_ && session_->lost; }

void CSerialPort::SetNotify(HWND owner, UINT message) { targets_->owner = Pack(owner, message); }

void CSerialPort::SetSecondNotify(HWND window, UINT message) { targets_->second = Pack(window, message); }

void CSerialPort::ClearSecondNotify() { targets_->second = 0; }

HWND CSerialPort::SecondWindow() const { return WindowOf(targets_->second); }

UINT CSerialPort::SecondMessage() const { return MessageOf(targets_->second); }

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
    Close();  // what a hung-up line or the last words of a close left behind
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
    s->writerWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s->baud = baud;
    s->readerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s->writerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s->writeReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (s->wakeFd < 0 || s->writerWakeFd < 0 || !s->readerStop || !s->writerStop || !s->writeReady) {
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

void CSerialPort::FinishClosing()
{
    const std::shared_ptr<Session> s = std::move(closing_);
    if (!s || !s->writer) return;
    // The writer gives up on its own at its limit; past it (a clock that does not
    // move for a wait of this thread), it is stopped.
    if (WaitForSingleObject(s->writer, kLastWordsLimitMs + 1000) == WAIT_OBJECT_0) return;
    s->Stop();
    WaitForSingleObject(s->writer, INFINITE);
}

bool CSerialPort::WaitForReader(Session& s)
{
    // Called from inside this port's own receive handler, the reader is waiting
    // for us and ends once the handler returns; it touches the device no more.
    // Otherwise a pending send is cancelled by the stop, and the wait below
    // services sends meanwhile. A reader still busy in a handler of another
    // thread past the limit ends by itself and takes the session with it.
    return s.deliveringTo == GetCurrentThreadId() || !s.reader ||
           WaitForSingleObject(s.reader, kJoinLimitMs) == WAIT_OBJECT_0 || s.deliveringTo != 0;
}

void CSerialPort::CloseAfter(const std::wstring& lastWords)
{
    if (!IsOpen() || !session_->writer) {
        Close();
        return;
    }
    FinishClosing();
    open_ = false;
    std::shared_ptr<Session> s = std::move(session_);
    tcflush(s->fd, TCIFLUSH);
    s->End(WideToMb(lastWords));
    WaitForReader(*s);
    // The writer lets the device go once its words are out or their time is up.
    closing_ = std::move(s);
}

bool CSerialPort::Finishing() const { return closing_ && !closing_->writerEnded; }

int CSerialPort::RunningThreads() { return g_runningThreads; }

void CSerialPort::Close()
{
    open_ = false;
    FinishClosing();
    std::shared_ptr<Session> s = std::move(session_);
    if (!s) return;
    s->Stop();
    // Only what came in is thrown away.
    tcflush(s->fd, TCIFLUSH);
    // The writer leaves any wait on the device at the stop, so this is short.
    if (s->writer) WaitForSingleObject(s->writer, INFINITE);
    // Once the reader has let go, the device closes now and a new Open may take
    // the same descriptor; else it stays with the session until the reader does.
    if (WaitForReader(*s)) s->CloseDevice();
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
    if (session_->WriteAll(bytes, length, session_->wakeFd, nullptr) == length) return true;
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
    session_->baud = rate;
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
