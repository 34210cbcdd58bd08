/*
 * Turns command text into state changes and replies, and the passing of simulated time into binary
 * blocks. Each port has an input method that gathers bytes into lines across calls and a queue
 * that its Take method empties. rates_ says which blocks are on and nextDue_ when each one leaves
 * next; AdvanceTo walks nextDue_ in time order and encodes the model's epoch for each due time.
 * The second port also sorts correction data from text and tells the model when corrections
 * arrive. Nothing here locks, so the caller must keep threads apart.
 */
#include "sim/SimEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// Bounds the line buffers of both ports. The main port throws an overlong line away, while the
// second port keeps its first 512 characters.
constexpr size_t kMaxLine = 512;
// RTCM 2 messages follow one another without a break, and a reference
// station's position (type 3) alone is 30 bytes; no caster's or module's word
// of text ("CONNECT", "ENDSOURCETABLE") runs this long without a blank, a
// digit or a sign.
constexpr size_t kRtcm2Run = 24;
constexpr double kL1Wavelength = 0.190293672798365;
// Later than any simulated time; NextDue returns it when no block is scheduled.
constexpr double kOff = 1e300;

// Empty fields are kept, so "a,,b" gives "a", "" and "b". The result has at least one element even
// for an empty string, which lets callers read t[0] without a check.
std::vector<std::string> SplitCommas(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t c = s.find(',', start);
        out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) return out;
        start = c + 1;
    }
}

std::string Upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole string must be a finite number: "", "10x", "inf" and "nan" are refused. `v` may be
// overwritten even when the result is false.
bool ParseNumber(const std::string& s, double& v)
{
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

bool IsBaud(int b)
{
    for (int r : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        if (b == r) return true;
    return false;
}

// These are the ids that Emit has a case for; a new block needs an entry in both places.
bool IsSupportedMessage(int id)
{
    return id == 1 || id == 2 || id == 93 || id == 94 || id == 95 || id == 96 || id == 99;
}

// Arguments go straight to snprintf, so strings must be passed as c_str(). Text beyond 511
// characters is cut off.
std::string Format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

// The baud members already hold their defaults from the class when they are copied into saved_.
// Scheduling at 0.0 makes the first blocks due at power-up itself.
SimEngine::SimEngine(const ModelConfig& config) : model_(config)
{
    // Power-up with a saved configuration that reports position and DOP.
    saved_.rates = {{1, 1.0}, {2, 1.0}};
    saved_.mask = model_.ElevationMask();
    saved_.diff = DiffSource::kNone;
    saved_.mainBaud = mainBaud_;
    saved_.otherBaud = otherBaud_;
    rates_ = saved_.rates;
    for (auto& [id, rate] : rates_) Schedule(id, 0.0);
}

// Call this after changing rates_: it reads the new rate from there, and drops the due time if the
// id is gone or its rate is zero.
void SimEngine::Schedule(int id, double now)
{
    auto it = rates_.find(id);
    if (it == rates_.end() || it->second <= 0.0) {
        nextDue_.erase(id);
        return;
    }
    // Blocks leave on whole multiples of their period, as a receiver's epochs do.
    const double period = 1.0 / it->second;
    // At 5 Hz and now = 1.3, 1.3 / 0.2 = 6.5 rounds up to 7, so the block is due at 1.4. The 1e-9
    // keeps a time that is a rounding error past a multiple from being pushed a whole period on.
    nextDue_[id] = std::ceil(now / period - 1e-9) * period;
}

double SimEngine::NextDue() const
{
    double next = kOff;
    for (auto& [id, due] : nextDue_) next = std::min(next, due);
    return next;
}

void SimEngine::AdvanceTo(double now)
{
    for (;;) {
        int id = -1;
        double due = kOff;
        // The strict comparison over an ordered map lets the lowest id win a tie, so at equal
        // times block 1 goes out before block 2.
        for (auto& [i, d] : nextDue_)
            if (d < due) {
                due = d;
                id = i;
            }
        if (id < 0 || due > now + 1e-9) return;
        // Each id in nextDue_ must have a positive rate in rates_: operator[] would insert a zero
        // for a missing one and make the period infinite. Schedule, $JOFF and $JRESET keep the two
        // maps in step.
        const double period = 1.0 / rates_[id];
        // After a long stall (a suspended host) skip the backlog instead of flooding.
        if (now - due > 2.0) due = std::ceil((now - 1.0) / period) * period;
        EmitDue(id, due);
        nextDue_[id] = due + period;
    }
}

// Blocks due at the same moment share one epoch, so their position, DOP and channel data agree.
// Due times are built by repeated addition, hence the tolerance in place of an exact comparison.
void SimEngine::EmitDue(int id, double at)
{
    if (!hasEpoch_ || std::fabs(at - lastEpochTime_) > 1e-9) {
        lastEpoch_ = model_.At(at);
        lastEpochTime_ = at;
        hasEpoch_ = true;
    }
    Emit(id, lastEpoch_);
}

void SimEngine::Emit(int id, const Epoch& e)
{
    Bytes block;
    switch (id) {
    case 1: {
        PositionFields f;
        f.diffAge = e.diffAge;
        f.satsUsed = uint8_t(e.satsUsed);
        f.week = e.week;
        f.secondsOfWeek = e.secondsOfWeek;
        f.latitude = e.latitude;
        f.longitude = e.longitude;
        f.height = float(e.height);
        f.velNorth = float(e.velNorth);
        f.velEast = float(e.velEast);
        f.velUp = float(e.velUp);
        f.residualSigma = e.residualSigma;
        f.navMode = e.navMode;
        block = EncodePosition(f);
        break;
    }
    case 2: {
        DopFields f;
        f.trackedMask = e.trackedMask;
        f.usedMask = e.usedMask;
        f.hdop = e.hdop;
        f.vdop = e.vdop;
        block = EncodeDop(f);
        break;
    }
    case 99: {
        std::array<ChannelFields, 12> ch{};
        for (size_t i = 0; i < ch.size(); ++i) {
            const Satellite& s = e.channels[i];
            // A prn of 0 marks an empty channel, whose fields stay zero; the other satellites keep
            // their channel index in the block.
            if (!s.prn) continue;
            ch[i].prn = s.prn;
            // A satellite with signal gets 15, or 79 when it is also used in the fix; one without
            // signal gets 32.
            ch[i].status = uint8_t(s.snr > 0 ? (1 | 2 | 4 | 8 | (s.used ? 64 : 0)) : 32);
            ch[i].elevation = uint8_t(std::lround(s.elevation));
            // Rounding can reach 360, as 359.7 does, and the remainder brings it back to 0.
            ch[i].azimuthDeg = uint16_t(std::lround(s.azimuth)) % 360;
            ch[i].snr = s.snr;
        }
        block = EncodeChannels(e.week, e.secondsOfWeek, ch);
        break;
    }
    case 96: {
        std::array<RawObservation, 12> obs{};
        size_t n = 0;
        for (const Satellite& s : e.channels) {
            // Only satellites used in the fix are sent, packed from the front by `n` and not by
            // channel index.
            if (!s.prn || !s.used) continue;
            const double range = GeometricRange(s.elevation) + 2997.9;  // a microsecond of clock bias
            obs[n].prn = s.prn;
            obs[n].pseudorange = range;
            obs[n].carrierCycles = range / kL1Wavelength;
            obs[n].snrCount = uint8_t(std::lround(s.snr * 4));
            ++n;
        }
        block = EncodeRawObservations(e.week, e.secondsOfWeek, obs);
        break;
    }
    case 95: {
        std::vector<uint8_t> prns;
        for (const Satellite& s : e.channels)
            if (s.prn) prns.push_back(s.prn);
        if (prns.empty()) return;
        // Each block carries one satellite, and the running index takes the next one every time.
        // With no satellite in the channels nothing is queued, but AdvanceTo still moves the due
        // time on.
        const uint8_t prn = prns[size_t(ephemerisIndex_++) % prns.size()];
        std::array<uint32_t, 30> words{};
        // The words are a fixed pattern made from the satellite number and the word index, not
        // orbit data. Blocks 94 and 93 are filled in the same way.
        for (size_t i = 0; i < words.size(); ++i) words[i] = 0x22C00000u ^ (uint32_t(prn) << 8) ^ uint32_t(i * 2654435761u);
        block = EncodeEphemeris(prn, words);
        break;
    }
    case 94: {
        std::array<uint32_t, 24> words{};
        for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(0x0B000000u + i * 977u);
        block = EncodeIonoUtc(words);
        break;
    }
    case 93: {
        std::array<uint32_t, 10> words{};
        for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(0x53000000u + i * 131u);
        block = EncodeSbasEphemeris(129, words);
        break;
    }
    default: return;
    }
    main_.insert(main_.end(), block.begin(), block.end());
}

void SimEngine::OnMainInput(const uint8_t* bytes, size_t n, double now)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = char(bytes[i]);
        if (c == '\r' || c == '\n') {
            // Either line end finishes a command, so the second half of a CR LF pair meets an
            // empty line and is skipped.
            if (!mainLine_.empty()) HandleCommand(mainLine_, now);
            mainLine_.clear();
        } else if (mainLine_.size() < kMaxLine) {
            mainLine_.push_back(c);
        } else {
            mainLine_.clear();  // no command is this long: garbage
        }
    }
}

// Lines that do not begin with "$J" are dropped unlogged. All others are logged as received, even
// those that then turn out unknown or have bad arguments; these get no reply.
void SimEngine::HandleCommand(const std::string& line, double now)
{
    if (line.size() < 2 || line[0] != '$' || line[1] != 'J') return;
    commandLog_.push_back(line);
    const std::vector<std::string> t = SplitCommas(line);
    const std::string cmd = Upper(t[0]);
    // A missing field reads as an empty string, so the branches need no length checks.
    auto arg = [&](size_t i) { return i < t.size() ? Upper(t[i]) : std::string(); };

    if (cmd == "$JOFF") {
        rates_.clear();
        nextDue_.clear();
    } else if (cmd == "$JBIN") {
        double id = 0, rate = 0;
        if (!ParseNumber(arg(1), id) || !ParseNumber(arg(2), rate) || !IsSupportedMessage(int(id))) return;
        if (rate < 0.0 || rate > 20.0) return;
        // A rate of zero removes the entry, which keeps switched-off blocks out of $JSAVE and
        // $JSHOW.
        if (rate == 0.0) rates_.erase(int(id));
        else rates_[int(id)] = rate;
        Schedule(int(id), now);
    } else if (cmd == "$JI") {
        Reply(Format("$>JI,%s,1,3,12122026,01/01/2020,01/01/3000,SIM1.0\r\n", kSerialNumber));
    } else if (cmd == "$JDIFF") {
        const std::string s = arg(1);
        if (s == "NONE") model_.SetDiffSource(DiffSource::kNone);
        else if (s == "WAAS" || s == "SBAS") model_.SetDiffSource(DiffSource::kSbas);
        else if (s == "OTHER") model_.SetDiffSource(DiffSource::kOther);
    } else if (cmd == "$JWAASPRN") {
        sbasPrns_.assign(t.begin() + 1, t.end());
    } else if (cmd == "$JMASK") {
        double m = 0;
        if (ParseNumber(arg(1), m) && m >= 0 && m <= 90) model_.SetElevationMask(int(m));
    } else if (cmd == "$JBAUD") {
        double b = 0;
        if (!ParseNumber(arg(1), b) || !IsBaud(int(b))) return;
        // The engine only notes the new speed; the host collects it through TakeMainBaudChange.
        // Asking for the current speed raises no change.
        if (arg(2) == "OTHER") otherBaud_ = int(b);
        else if (mainBaud_ != int(b)) pendingBaud_ = mainBaud_ = int(b);
    } else if (cmd == "$JSAVE") {
        // The values must stand in the order of SavedConfig's fields.
        saved_ = {rates_, model_.ElevationMask(), model_.GetDiffSource(), mainBaud_, otherBaud_};
    } else if (cmd == "$JRESET") {
        rates_ = saved_.rates;
        model_.SetElevationMask(saved_.mask);
        model_.SetDiffSource(saved_.diff);
        otherBaud_ = saved_.otherBaud;
        if (mainBaud_ != saved_.mainBaud) pendingBaud_ = mainBaud_ = saved_.mainBaud;
        // Without this, a block that is on now but not in the saved configuration would stay
        // scheduled.
        nextDue_.clear();
        for (auto& [id, rate] : rates_) Schedule(id, now);
    } else if (cmd == "$JSHOW") {
        const DiffSource d = model_.GetDiffSource();
        Reply(Format("$>JSHOW,BAUD,%d\r\n", mainBaud_));
        Reply(Format("$>JSHOW,BAUD,%d,OTHER\r\n", otherBaud_));
        Reply(Format("$>JSHOW,DIFF,%s\r\n", d == DiffSource::kNone ? "NONE" : d == DiffSource::kSbas ? "WAAS" : "OTHER"));
        Reply(Format("$>JSHOW,MASK,%d\r\n", model_.ElevationMask()));
        for (auto& [id, rate] : rates_) Reply(Format("$>JSHOW,BIN,%d,%g\r\n", id, rate));
    }
}

// Reading clears the request, so each change is handed over once; of several made between two
// calls, the last counts.
int SimEngine::TakeMainBaudChange()
{
    const int b = pendingBaud_;
    pendingBaud_ = 0;
    return b;
}

void SimEngine::OnSecondInput(const uint8_t* bytes, size_t n, double now)
{
    static const std::string kPrefix = "VARNO,";
    // What reaches the second port: the program's module commands and the GGA
    // it uploads to the caster, the caster's own text passed on ("ICY 200 OK",
    // the source table, a refusal), and correction data. Text comes in lines
    // with blanks, digits or punctuation; RTCM 2 is an unbroken run of its
    // six-of-eight bytes (0x40..0x7F), at least one whole message long; RTCM 3
    // is binary (every frame begins with 0xD3). Only the corrections count.
    bool corrections = false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\r' || b == '\n') {
            // The prefix must match in upper case and be followed by at least one character. The
            // command word after it may be in either case.
            if (secondLine_.size() > kPrefix.size() && secondLine_.compare(0, kPrefix.size(), kPrefix) == 0)
                HandleModuleCommand(secondLine_.substr(kPrefix.size()), now);
            secondLine_.clear();
            secondRun_ = SecondRun::kUndecided;
            continue;
        }
        // No text or RTCM 2 byte has the top bit set, so one such byte is proof enough of binary
        // corrections. It also ends whatever line was being gathered.
        if (b >= 0x80) {
            ++correctionBytes_;
            corrections = true;
            secondLine_.clear();
            secondRun_ = SecondRun::kUndecided;
            continue;
        }
        if (b < 0x20) {
            // A control byte belongs to no text line and to no RTCM 2 run.
            secondLine_.clear();
            secondRun_ = SecondRun::kUndecided;
            continue;
        }
        // A blank, digit or sign settles the line as text until a line end, a control byte or a
        // high byte. In "VARNO,OPEN" the comma does so at the sixth character, long before the run
        // length is reached.
        if (b < 0x40) secondRun_ = SecondRun::kText;
        if (secondRun_ == SecondRun::kRtcm2) {
            ++correctionBytes_;
            corrections = true;
            continue;
        }
        if (secondLine_.size() < kMaxLine) secondLine_.push_back(char(b));
        // The bytes held back while undecided are counted in one go: a run of 30 adds 24 here and
        // then 6 one at a time above.
        if (secondRun_ == SecondRun::kUndecided && secondLine_.size() >= kRtcm2Run) {
            correctionBytes_ += secondLine_.size();
            corrections = true;
            secondLine_.clear();
            secondRun_ = SecondRun::kRtcm2;
        }
    }
    // The model is told once per call, however many correction bytes came.
    if (corrections) model_.CorrectionsArrived(now);
}

void SimEngine::HandleModuleCommand(const std::string& body, double /*now*/)
{
    commandLog_.push_back("VARNO," + body);
    std::vector<std::string> t = SplitCommas(body);
    const std::string cmd = Upper(t[0]);
    // Unlike the main port's version this keeps the case, since user names, passwords and mount
    // points are stored as typed.
    auto arg = [&](size_t i) { return i < t.size() ? t[i] : std::string(); };

    if (cmd == "OPEN") {
        moduleOpen_ = true;
        ModuleReply("VARNO,OPEN,OK\r\nCONNECT\r\n");
    } else if (cmd == "CLOSE") {
        moduleOpen_ = false;
        ModuleReply("VARNO,CLOSE,OK\r\n");
    } else if (cmd == "CSQ") {
        ModuleReply("VARNO,CSQ,23\r\n");
    } else if (cmd == "STATUS") {
        ModuleReply(Format("VARNO,STATUS,%d\r\n", moduleOpen_ ? 0 : 2));
    } else if (cmd == "RESET") {
        moduleOpen_ = false;
        ModuleReply("VARNO,RESET,OK\r\nGPRS Sender Ver 2.1\r\n");
    } else if (cmd == "READALL") {
        const ModuleSettings& m = module_;
        ModuleReply(Format("VARNO,ALL,V2.1,%s,0,0,%s,%s,%s,%d,%s,%s:%s,%s,%s,%s,%s,%s\r\n", kSerialNumber,
                           m.mode.c_str(), m.protocol.c_str(), m.ip.c_str(), m.port, m.mountpoint.c_str(),
                           m.user.c_str(), m.password.c_str(), m.useDns ? "ON" : "OFF", m.dns.c_str(),
                           m.apn.c_str(), m.apnUser.c_str(), m.apnPassword.c_str()));
    } else if (cmd == "IPSET") {
        double port = 0;
        // The checks come before any assignment, so a refused IPSET leaves the old address, port
        // and mount point in place.
        if (arg(1).empty() || !ParseNumber(arg(2), port) || port <= 0 || port > 65535) {
            ModuleReply("ERROR: 3\r\n");
            return;
        }
        module_.ip = arg(1);
        module_.port = int(port);
        // A long mount point arrives cut in two by a comma.
        std::string mp;
        // SplitCommas has removed the comma, so joining the fields restores the name: "RTCM" and
        // "23" become "RTCM23". With no such field the mount point becomes empty.
        for (size_t i = 3; i < t.size(); ++i) mp += t[i];
        module_.mountpoint = mp;
        ModuleReply("VARNO,IPSET,OK\r\n");
    } else if (cmd == "USEDNS") {
        module_.useDns = Upper(arg(1)) == "ON";
        ModuleReply(Format("VARNO,USEDNS,%s,OK\r\n", module_.useDns ? "ON" : "OFF"));
    } else if (cmd == "DNS") {
        module_.dns = arg(1);
        ModuleReply("VARNO,DNS,OK\r\n");
    } else if (cmd == "USER") {
        const std::string up = arg(1);
        // Only the first colon separates, so "user:a:b" has the password "a:b". Without a colon
        // the whole field is the user name and the password is emptied.
        const size_t colon = up.find(':');
        module_.user = up.substr(0, colon);
        module_.password = colon == std::string::npos ? std::string() : up.substr(colon + 1);
        ModuleReply("VARNO,USER,OK\r\n");
    } else if (cmd == "APN") {
        module_.apn = arg(1);
        module_.apnUser = arg(2);
        module_.apnPassword = arg(3);
        ModuleReply("VARNO,APN,OK\r\n");
    } else if (cmd == "MODEGPRS" || cmd == "MODEGSM" || cmd == "MODECDMA") {
        module_.mode = cmd;
        ModuleReply("VARNO," + cmd + ",OK\r\n");
    } else if (cmd == "MODENTRIP" || cmd == "MODEVRS" || cmd == "MODEVARNO") {
        module_.protocol = cmd;
        ModuleReply("VARNO," + cmd + ",OK\r\n");
    } else if (cmd == "DEBUG") {
        ModuleReply("VARNO,DEBUG," + Upper(arg(1)) + ",OK\r\n");
    } else if (cmd == "SAVECONFIG" || cmd == "DIRECT") {
        ModuleReply("VARNO," + cmd + ",OK\r\n");
    } else {
        ModuleReply("ERROR: 3\r\n");
    }
}

Bytes SimEngine::TakeMainOutput()
{
    // The swap hands the bytes over and leaves the queue empty, so nothing is sent twice.
    Bytes out;
    out.swap(main_);
    return out;
}

Bytes SimEngine::TakeSecondOutput()
{
    Bytes out;
    out.swap(second_);
    return out;
}

}  // namespace sim
