/*
 * Joins a source of corrections to the module port, which is opened first in every mode. The
 * connect mode, read from the settings at each call, decides whether the socket, the external port
 * or the module port itself is the source, and most methods switch on it. Open prepares the module
 * port, registers the stored windows with the source, sets the peripheral lines and reports the
 * state; Close and Reset undo or repeat parts of this. The window registrations are kept here as
 * well as in the channels, so that they can be applied again when a channel is opened.
 */
#include "receiver/link/DataLink.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "receiver/PeripheralPower.h"
#include "receiver/link/LinkStatusTable.h"

namespace {
constexpr int kModeCaster = 0;
constexpr int kModeSerial = 1;
constexpr int kModeModule = 2;
constexpr uint32_t kModuleLine = 7;
constexpr uint32_t kModuleSerialLine = 11;
// Corrections waiting for the module port: about two seconds at 115200 baud.
// A flood beyond what the port takes is dropped here, never waited for.
constexpr size_t kMaxForwardQueued = 24 * 1024;
constexpr wchar_t kModuleClose[] = L"VARNO,CLOSE,\r\n";

}  // namespace

CDataLink::CDataLink(const ParameterSet* settings, CSerialPort* receiverPort,
                     std::function<void(int, const std::wstring&)> linkState)
    : settings_(settings), receiverPort_(receiverPort), linkState_(std::move(linkState)), socket_(&settings->m_RealtimePar) {
    // The notices are looked up when the event happens, so the owner may set or replace them after
    // construction.
    socket_.onPeerClosing = [this](CClientSocket*) {
        if (peerClosing_) peerClosing_();
    };
    socket_.onClosed = [this](CClientSocket*) {
        if (peerClosed_) peerClosed_();
    };
}

// Unlike Close, this sends the module no command, leaves the peripheral lines as they are and
// reports no state.
CDataLink::~CDataLink() {
    socket_.Close();
    externalPort_.Close();
    modulePort_.Close();
}

// Only the channel of the current mode is told; the target is also stored, so Open can register it
// with another channel after a change of mode.
void CDataLink::ApplyTarget() {
    switch (Mode()) {
        case kModeCaster: socket_.SetNotify(target_, targetMessage_); break;
        case kModeSerial: externalPort_.SetNotify(target_, targetMessage_); break;
        case kModeModule: modulePort_.SetNotify(target_, targetMessage_); break;
        default: break;
    }
}

void CDataLink::SetNotify(HWND window, UINT message) {
    target_ = window;
    targetMessage_ = message;
    ApplyTarget();
}

void CDataLink::SetSecondNotify(HWND window, UINT message) {
    secondSet_ = true;
    second_ = window;
    secondMessage_ = message;
    switch (Mode()) {
        case kModeCaster: socket_.SetSecondNotify(window, message); break;
        case kModeSerial: externalPort_.SetSecondNotify(window, message); break;
        case kModeModule: modulePort_.SetSecondNotify(window, message); break;
        default: break;
    }
}

// All three are cleared whatever the mode, since the mode may have changed after the window was
// registered.
void CDataLink::ClearSecondNotify() {
    secondSet_ = false;
    socket_.ClearSecondNotify();
    externalPort_.ClearSecondNotify();
    modulePort_.ClearSecondNotify();
}

// The source alone is not enough: with the module port closed, corrections could not reach the
// receiver, so even a connected caster counts as not open.
bool CDataLink::IsOpen() const {
    if (!modulePort_.IsOpen()) return false;
    switch (Mode()) {
        case kModeSerial: return externalPort_.IsOpen();
        case kModeCaster: return socket_.IsConnected() != 0;
        case kModeModule: return true;
        default: return false;
    }
}

bool CDataLink::SetModuleBaud(DWORD rate) { return modulePort_.IsOpen() && modulePort_.SetBaud(rate); }

bool CDataLink::ForwardToReceiver(const uint8_t* bytes, size_t length) {
    // Queued for the port's writer: a full port never holds up the caller.
    if (modulePort_.IsOpen() && modulePort_.PostWrite(bytes, length, kMaxForwardQueued))
        return true;
    droppedForward_ += length;
    return false;
}

// The default limit of SIZE_MAX lets the link's own commands in however much is waiting, while
// SendString passes the same limit that corrections have.
bool CDataLink::Queue(CSerialPort& port, const std::wstring& text, size_t maxQueued) {
    const std::string bytes = WideToMb(text);
    return port.IsOpen() && port.PostWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), maxQueued);
}

bool CDataLink::SendString(const std::wstring& text) {
    // On a port, queued behind what is already on its way, never waited for.
    switch (Mode()) {
        case kModeSerial: return Queue(externalPort_, text, kMaxForwardQueued);
        // The socket has no such queue: SendText may handle messages for up to kSendTimeoutMs at a
        // stall, and a failed send closes the connection.
        case kModeCaster: return socket_.IsConnected() && socket_.SendText(text) > 0;
        case kModeModule: return Queue(modulePort_, text, kMaxForwardQueued);
        default: return false;
    }
}

std::wstring CDataLink::DescribeTarget() const {
    const RealtimePar& rt = settings_->m_RealtimePar;
    switch (Mode()) {
        case kModeModule:
            return FormatW(L"COM%d:%d", settings_->m_PublicPar.GPRSCOM.nCOM, settings_->m_PublicPar.GPRSCOM.nBaud);
        case kModeSerial: return FormatW(L"COM%d:%d", rt.nCOMPort, rt.nCOMBaud);
        // The default also covers a mode outside 0 to 2, which is described by its network address
        // although the other methods treat it as not usable.
        default: return FormatW(L"%s:%d", rt.strNetIP.c_str(), rt.nNetPort);
    }
}

void CDataLink::PulseLines(uint32_t option7, uint32_t option11) {
    SetPeripheralPower(kModuleLine, true);
    SetPeripheralLineOption(kModuleLine, option7);
    SetPeripheralPower(kModuleLine, false);
    SetPeripheralPower(kModuleSerialLine, true);
    SetPeripheralLineOption(kModuleSerialLine, option11);
    SetPeripheralPower(kModuleSerialLine, false);
}

void CDataLink::WarnFailure(const std::wstring& cause, UINT stringId, const wchar_t* english, LinkFailureNotice notice) {
    // The cause holds port and baud rate, so COM2:9600 and COM2:115200 count as two failures. Only
    // the latest is remembered: a module failure, then a serial one, then the module again gives
    // three boxes.
    if (notice == LinkFailureNotice::OncePerCause && cause == shownFailure_) return;
    // Remembered before the box: its message loop may bring the next attempt.
    shownFailure_ = cause;
    MessageBoxW(0, LoadStringOr(stringId, english), L"Warning", MB_OK | MB_ICONWARNING);
}

bool CDataLink::OpenModulePort(LinkFailureNotice notice) {
    // A port that is already open is left alone: the modem lines below are driven only by the call
    // that really opens it.
    if (modulePort_.IsOpen()) return true;
    const SerialPortPar& port = settings_->m_PublicPar.GPRSCOM;
    if (!modulePort_.Open(port.nCOM, static_cast<DWORD>(port.nBaud), 0, 8, 0)) {
        WarnFailure(FormatW(L"module COM%d:%d", port.nCOM, port.nBaud), 194, L"OPen GPRS Port Failed, Please Check it!",
                    notice);
        return false;
    }
    // DTR of the receiver's main port is held low for 100 ms and then raised, and RTS is left low.
    // Close lowers DTR again and switches off the power turned on here.
    if (receiverPort_ && receiverPort_->IsOpen()) {
        SetPcoPower(true);
        receiverPort_->EscapeFunction(CLRDTR);
        Sleep(100);
        receiverPort_->EscapeFunction(SETDTR);
        receiverPort_->EscapeFunction(CLRRTS);
    }
    // RTS of the module port depends on the mode at the moment of opening: low when the module is
    // the source, high when corrections come from elsewhere.
    if (Mode() == kModeModule) {
        modulePort_.EscapeFunction(CLRRTS);
        if (settings_->m_RealtimePar.bAutoConnect) Queue(modulePort_, L"VARNO,OPEN,ON,ON\r\n");
    } else {
        modulePort_.EscapeFunction(SETRTS);
    }
    return true;
}

// Covers three cases: not connected, so connect and send the request; connected but the stream not
// yet accepted, so send the request again; connected and accepted, so do nothing. A failed connect
// shows no box and leaves the module port open for the next attempt.
bool CDataLink::ConnectAndRequest() {
    const RealtimePar& rt = settings_->m_RealtimePar;
    if (!socket_.IsConnected()) {
        if (!socket_.Connect(rt.strNetIP, static_cast<UINT>(rt.nNetPort))) return false;
        // Both windows are registered before the request goes out, so the first bytes of the
        // answer already have a receiver.
        socket_.SetNotify(target_, targetMessage_);
        if (secondSet_) socket_.SetSecondNotify(second_, secondMessage_);
        socket_.SendNtripRequest(false);
        return true;
    }
    if (!socket_.bStreamAccepted) socket_.SendNtripRequest(false);
    return true;
}

bool CDataLink::Open(LinkFailureNotice notice) {
    // Taken before the module port is opened, because in module mode that step alone makes
    // IsOpen() true and the opening would go unreported.
    const bool wasOpen = IsOpen();
    if (!OpenModulePort(notice)) return false;
    const int mode = Mode();
    if (mode == kModeModule) {
        modulePort_.SetNotify(target_, targetMessage_);
        if (secondSet_) modulePort_.SetSecondNotify(second_, secondMessage_);
        PulseLines(1, 1);
        Queue(modulePort_, L"VARNO,OPEN,ON,ON\r\n");
        shownFailure_.clear();
        if (!wasOpen) ReportOpened(mode);
        return true;
    }
    // The module port is not the source in the modes below, so a target it still has from module
    // mode is removed.
    modulePort_.SetNotify(0, 0);
    if (mode == kModeSerial) {
        const RealtimePar& rt = settings_->m_RealtimePar;
        if (!externalPort_.IsOpen()) {
            if (!externalPort_.Open(rt.nCOMPort, static_cast<DWORD>(rt.nCOMBaud), 0, 8, 0)) {
                WarnFailure(FormatW(L"serial COM%d:%d", rt.nCOMPort, rt.nCOMBaud), 195,
                            L"OPen Extern COM Failed, Please Check it!", notice);
                return false;
            }
        }
        // Done for a port that was already open too, so that calling Open again applies a changed
        // target.
        externalPort_.SetNotify(target_, targetMessage_);
        if (secondSet_) externalPort_.SetSecondNotify(second_, secondMessage_);
    } else if (!ConnectAndRequest()) {
        return false;
    }
    PulseLines(0, 0);
    // Forgetting the last failure on success lets the same port be reported again if it fails
    // later.
    shownFailure_.clear();
    if (!wasOpen) ReportOpened(mode);
    return true;
}

void CDataLink::ReportDisconnected() {
    if (linkState_) linkState_(kLinkDisconnected, LoadStringOr(kStrDisconnected, L"Disconnected"));
}

void CDataLink::ReportOpened(int mode) {
    // Until the other end answers, the state shown is the link's own: the last
    // one said would be the "Disconnected" of its closing.
    if (!linkState_) return;
    if (mode == kModeModule)
        linkState_(kLinkStartConnect, LoadStringOr(222, L"Start Connect"));
    else
        linkState_(kLinkConnected, LoadStringOr(228, L"Connected"));
}

// In module mode with both ports open the close command is collected twice, 28 characters in all;
// in caster mode with both open, once. With no command collected the module port is closed
// directly.
void CDataLink::Close(bool switchLinesOff) {
    // The module's close commands are the module port's last words: they follow
    // the correction under way whole, the corrections still queued are dropped,
    // and nothing here waits for a line that does not take them.
    std::wstring lastWords;
    switch (Mode()) {
        case kModeSerial: externalPort_.Close(); break;
        case kModeModule:
            if (modulePort_.IsOpen()) lastWords += kModuleClose;
            break;
        case kModeCaster: socket_.Close(); break;
        default: break;
    }
    SetPcoPower(false);
    if (receiverPort_ && receiverPort_->IsOpen()) {
        if (modulePort_.IsOpen()) lastWords += kModuleClose;
        receiverPort_->EscapeFunction(CLRDTR);
    }
    if (lastWords.empty())
        modulePort_.Close();
    else
        modulePort_.CloseAfter(lastWords);
    if (switchLinesOff) {
        SetPeripheralPower(kModuleLine, true);
        SetPeripheralLineOption(kModuleLine, 0);
        SetPeripheralPower(kModuleLine, false);
        SetPeripheralPower(kModuleSerialLine, true);
        SetPeripheralLineOption(kModuleSerialLine, 1);
        SetPeripheralPower(kModuleSerialLine, false);
    }
    ReportDisconnected();
}

// Restarts the source without closing the module port. In module mode kinds 1 and 3 open the
// connection again and kind 2 resets the module; another kind leaves it after the close command.
// In caster mode the kind makes no difference.
void CDataLink::Reset(int kind) {
    // A close and an open between a job's commands would undo what it sets;
    // the watchdog's next step comes after the job.
    if (jobRunning_) return;
    const int mode = Mode();
    if (mode == kModeModule) Queue(modulePort_, kModuleClose);
    // This sets the connected flag to 0, so ConnectAndRequest below makes a new connection instead
    // of keeping the old one.
    if (mode == kModeCaster) socket_.Close();
    ReportDisconnected();
    // Blocks this thread and handles no messages, giving the close 200 ms before the next command
    // or connection.
    Sleep(200);
    if (mode == kModeModule) {
        modulePort_.SetNotify(target_, targetMessage_);
        if (kind == 1 || kind == 3) Queue(modulePort_, L"VARNO,OPEN,ON,ON\r\n");
        else if (kind == 2) Queue(modulePort_, L"VARNO,RESET,ON\r\n");
    } else if (mode == kModeCaster) {
        modulePort_.SetNotify(0, 0);
        ConnectAndRequest();
    }
}
