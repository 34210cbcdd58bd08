// The simulated imager driver "IMG1:" ("imager" group), opened by one program at
// a time. Captures are real image files; trigger presses go through its mailbox
// to the windows registered with it (message 0xFEED, wParam 1 pressed, 0 released).
#include "Capture.h"
#include "Host.h"
#include "Mailbox.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Settings, limits and counters live in the "imager" state group, while D() holds what belongs to
// this process: ids, the exclusive claim, the registered windows and the mailbox subscription.
// IoControl serves the settings from a table of ranges and the other requests from a switch. A
// capture reads the settings, draws a picture, writes it as BMP or JPEG and answers with the name
// it used. A trigger press travels from Trigger through the mailbox to Deliver, which posts it to
// the registered windows. The subscription starts with the first window and ends when the last one
// is dropped.
constexpr const char* kGroup = "imager";
constexpr const wchar_t* kMailbox = L"Inbox\\Imager";
constexpr const wchar_t* kImagerClass = L"{7EAE56EA-143C-4A04-B996-B64D371E7EF4}";
constexpr int64_t kIdBase = int64_t(41) << 40;

// The mutex guards all the other fields. Ids count up from kIdBase and are not reused, so a stale
// id cannot name a newer instance, and 0 is free to mean "no claim" and "not listening".
struct Driver {
    std::mutex mutex;
    int64_t next = kIdBase;
    int64_t exclusive = 0;  // the open instance that claimed the device
    // One instance may appear several times, once for each registration, and a window registered
    // twice is posted to twice.
    std::vector<std::pair<int64_t, uint32_t>> windows;  // instance, window
    uint64_t mailbox = 0;
};
Driver& D()
{
    // Not freed on purpose: a mailbox delivery or a late Close during process exit still finds a
    // live mutex.
    static auto* d = new Driver;
    return *d;
}

simstate::Values Load() { return simstate::LoadGroup(kGroup); }
bool Store(const std::string& name, const std::wstring& value) { return OvtSim::SetValue(kGroup, name, value); }
long long Int(const char* name, long long fallback) { return simstate::GetInt(Load(), name, fallback); }

// A buffer larger than the answer is accepted, and the returned count gives the real size. When
// the buffer is missing or too small, 122 comes back and neither output is touched.
uint32_t Answer(void* out, uint32_t outSize, uint32_t* returned, const void* data, uint32_t size)
{
    if (!out || outSize < size)
        return 122;
    std::memcpy(out, data, size);
    *returned = size;
    return 0;
}

uint32_t AnswerInt(void* out, uint32_t outSize, uint32_t* returned, long long v)
{
    const int32_t value = static_cast<int32_t>(v);
    return Answer(out, outSize, returned, &value, 4);
}

bool InInt(const void* in, uint32_t inSize, int32_t* v)
{
    // Exactly four bytes are accepted. They are copied rather than read through a cast, because
    // the caller's buffer need not be aligned.
    if (!in || inSize != 4)
        return false;
    std::memcpy(v, in, 4);
    return true;
}

void Deliver(const std::string& text)
{
    unsigned state = 0;
    // Text of another form is dropped. "trigger 1" sets state to 1, which becomes the wParam of
    // the message.
    if (std::sscanf(text.c_str(), "trigger %u", &state) != 1)
        return;
    // The handles are copied under the lock and posted to after it is released, so the host is not
    // called with the driver's mutex held.
    std::vector<uint32_t> windows;
    {
        std::lock_guard lock(D().mutex);
        for (const auto& [id, hwnd] : D().windows)
            windows.push_back(hwnd);
    }
    for (uint32_t hwnd : windows)
        simhost::Post(hwnd, 0xFEED, state, 0);
}

// A picture a person can recognise: colour ramps with a grid, the size asked for.
std::vector<uint8_t> Picture(int w, int h)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Three bytes a pixel, red first, rows from the top down without padding. Both writers
            // below depend on this layout.
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const bool grid = x % 32 == 0 || y % 32 == 0;
            // Red climbs from left to right and green from top to bottom. With w 640, x 100 gives
            // 25500 / 639 = 39, and the last column reaches 255.
            p[0] = grid ? 255 : static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = grid ? 255 : static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = grid ? 255 : 96;
        }
    return rgb;
}

bool WriteBmp(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    // BMP rows are padded to a multiple of four bytes: w 641 needs 1923 bytes, and (1923 + 3) & ~3
    // makes 1924.
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t size = 54 + row * static_cast<uint32_t>(h);
    // Zero-filled, so the row padding and the header fields not set below need no writing.
    std::vector<uint8_t> f(size, 0);
    // These two write the low byte first, as BMP requires, whatever the byte order of the machine.
    auto put16 = [&](size_t at, uint16_t v) { f[at] = v & 0xFF; f[at + 1] = v >> 8; };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; i++) f[at + i] = (v >> (8 * i)) & 0xFF; };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    // A positive height means that the rows are stored bottom up, which is why the loop below
    // reads row h - 1 - y for file row y.
    put32(22, static_cast<uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, row * static_cast<uint32_t>(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
            uint8_t* q = &f[54 + y * row + x * 3];
            // BMP keeps blue first, so red and blue change places.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    // The file is closed even after a short write, and a failed close counts as failure too, since
    // buffered data may reach the disk only then.
    return std::fclose(out) == 0 && ok;
}

bool WriteJpeg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // Has to be set before jpeg_create_compress, which already reports its errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines moves next_scanline on, and that is what ends the loop. The cast is
    // needed because the row type is not const, though the library just reads the pixels.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(c.next_scanline) * w * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(out) == 0;
}

// The file written, by its device path; empty when it could not be.
std::wstring Capture(const std::wstring& requested)
{
    // Read once, so the type, the size and the counter of one capture come from the same set of
    // values.
    const auto v = Load();
    const bool jpeg = simstate::GetInt(v, "FileType", 1) == 2;
    std::wstring name = requested;
    const size_t slash = name.find_last_of(L"\\/");
    // The dot is looked for after the last slash, so a dot in a folder name does not count:
    // "\My.Docs\img" still gets an extension. A name that has one keeps it, and FileType alone
    // decides the format, so "a.bmp" can hold a JPEG.
    if (name.find(L'.', slash == std::wstring::npos ? 0 : slash) == std::wstring::npos)
        name += jpeg ? L".jpg" : L".bmp";
    simstate::EnsureRoot();
    const auto host = ResolveHostPath(name);
    if (!host)
        return {};
    const int sub = static_cast<int>(std::clamp<long long>(simstate::GetInt(v, "SubSampling", 0), 0, 8));
    // Subsampling halves both sides once per step: 640 x 480 at 2 becomes 160 x 120. The floor of
    // 1 keeps at least one pixel when a small size is shifted down to nothing.
    const int w = std::max(1, static_cast<int>(simstate::GetInt(v, "HSize", 640)) >> sub);
    const int h = std::max(1, static_cast<int>(simstate::GetInt(v, "VSize", 480)) >> sub);
    const auto rgb = Picture(w, h);
    if (!(jpeg ? WriteJpeg(*host, w, h, rgb) : WriteBmp(*host, w, h, rgb)))
        return {};
    // Reached after the file is written, so failed captures are not counted.
    Store("Captures", std::to_wstring(simstate::GetInt(v, "Captures", 0) + 1));
    return name;
}

// The windows an open instance registered; with 'closing' the instance lets the device go.
void DropWindows(int64_t id, bool closing)
{
    Driver& d = D();
    uint64_t stop = 0;
    {
        std::lock_guard lock(d.mutex);
        // An instance opened with access 0 never holds the claim, so closing it leaves another's
        // claim in place.
        if (closing && d.exclusive == id)
            d.exclusive = 0;
        d.windows.erase(std::remove_if(d.windows.begin(), d.windows.end(), [&](auto& w) { return w.first == id; }),
                        d.windows.end());
        // With the last window gone the subscription is taken out under the lock, so one caller
        // alone gets to end it. Unlisten runs after the unlock because Deliver needs the same
        // mutex, and waiting here for a running delivery would hang both.
        if (d.windows.empty())
            std::swap(stop, d.mailbox);
    }
    if (stop)
        simmail::Unlisten(stop);
}

uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    int32_t value = 0;
    struct Range {
        uint32_t set, get;
        const char* name;
        long long fallback, low, high;
    };
    static const Range kRanges[] = {
        {0x80052037, 0x8005202B, "HSize", 640, 1, -1}, {0x80052047, 0x8005203B, "VSize", 480, 1, -2},
        {0x80052017, 0x80052013, "Contrast", 50, 0, 100}, {0x8005201F, 0x8005201B, "Brightness", 50, 0, 100},
        {0x80052027, 0x80052023, "ExposureTime", 30, 0, 100}, {0x80052053, 0x8005204B, "SubSampling", 0, 0, -3},
        {0x8005206B, 0x80052067, "AutoExposure", 1, 0, 1}, {0x80052073, 0x8005206F, "Illumination", 0, 0, 1},
        {0x8005207B, 0x80052077, "FileType", 1, 1, 2},
    };
    // The settings are tried before the switch. Each row pairs the code that sets a value with the
    // one that reads it, and the fallback answers while nothing is stored.
    for (const Range& r : kRanges) {
        if (code == r.get)
            return AnswerInt(out, outSize, returned, Int(r.name, r.fallback));
        if (code == r.set) {
            if (!InInt(in, inSize, &value))
                return 87;
            // Negative highs name the limit's own setting: the maxima a device reports.
            const long long high = r.high == -1 ? Int("HMax", 1280) : r.high == -2 ? Int("VMax", 1024)
                                 : r.high == -3 ? Int("MaxSubSampling", 3) : r.high;
            const long long low = r.high == -1 ? Int("HMin", 16) : r.high == -2 ? Int("VMin", 16) : r.low;
            // Both limits are allowed values. With the default limits HSize takes 16 to 1280, so
            // 1281 is refused and the stored value stays.
            if (value < low || value > high)
                return 87;
            return Store(r.name, std::to_wstring(value)) ? 0 : 29;
        }
    }
    switch (code) {
    case 0x80052093: {  // friendly name
        // Room for 130 two-byte characters. At most 129 are copied, so the last stays zero and
        // ends the text; the answer is 260 bytes however short the name is.
        uint8_t name[260] = {};
        const std::wstring text = simstate::Get(Load(), "FriendlyName", L"Lumagrex SX5000 ST");
        for (size_t i = 0; i < text.size() && i < 129; i++) {
            name[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            name[2 * i + 1] = static_cast<uint8_t>((text[i] >> 8) & 0xFF);
        }
        return Answer(out, outSize, returned, name, sizeof name);
    }
    case 0x8005202F: return AnswerInt(out, outSize, returned, Int("HMax", 1280));
    case 0x80052033: return AnswerInt(out, outSize, returned, Int("HMin", 16));
    case 0x8005203F: return AnswerInt(out, outSize, returned, Int("VMax", 1024));
    case 0x80052043: return AnswerInt(out, outSize, returned, Int("VMin", 16));
    case 0x8005204F: return AnswerInt(out, outSize, returned, Int("MaxSubSampling", 3));
    case 0x8005200B: return AnswerInt(out, outSize, returned, Int("MaxFileSize", 4000000));
    case 0x00192893: return AnswerInt(out, outSize, returned, Int("Scanning", 0));
    case 0x0019288B:
    case 0x00192887: return Store("Scanning", code == 0x0019288B ? L"1" : L"0") ? 0 : 29;
    case 0x8005200F: {  // defaults
        // Removing the entries brings the fallbacks back into force. The limits, the friendly name
        // and the counters are kept. The lock spans load and save, so a change made in between is
        // not overwritten.
        std::lock_guard lock(simstate::StateMutex());
        auto v = simstate::Load(kGroup);
        for (const char* k : {"HSize", "VSize", "Contrast", "Brightness", "ExposureTime", "SubSampling", "AutoExposure",
                              "Illumination", "FileType"})
            v.erase(k);
        return simstate::Save(kGroup, v) ? 0 : 29;
    }
    case 0x80052007:
    case 0x80052003: {  // capture, at once or for a worker
        if (!in || inSize < 2 || inSize % 2)
            return 87;
        std::wstring name;
        const auto* b = static_cast<const uint8_t*>(in);
        // The name comes as two-byte characters, low byte first, and ends at a zero character or
        // at the end of the input, so a terminator is optional.
        for (uint32_t i = 0; i + 1 < inSize; i += 2) {
            const wchar_t c = static_cast<wchar_t>(b[i] | b[i + 1] << 8);
            if (!c)
                break;
            name += c;
        }
        // Checked before the capture, so a buffer that is too small leaves no file behind. 522
        // bytes are 260 characters and a terminator.
        if (!out || outSize < 522)
            return 122;
        const std::wstring saved = Capture(name);
        if (saved.empty())
            return 1359;  // ERROR_INTERNAL_ERROR: no image saved
        uint8_t answer[522] = {};
        for (size_t i = 0; i < saved.size() && i < 260; i++) {
            answer[2 * i] = static_cast<uint8_t>(saved[i] & 0xFF);
            answer[2 * i + 1] = static_cast<uint8_t>((saved[i] >> 8) & 0xFF);
        }
        return Answer(out, outSize, returned, answer, sizeof answer);
    }
    case 0x80052057: {  // trigger window: hwnd, message, message
        if (!in || inSize != 12)
            return 87;
        uint32_t rec[3];
        std::memcpy(rec, in, 12);
        // Both message numbers must be 0xFEED because Deliver posts that fixed number. A non-zero
        // RefuseWindows setting makes registration fail, to try out a program's handling of it.
        if (rec[1] != 0xFEED || rec[2] != 0xFEED || Int("RefuseWindows", 0))
            return 5;
        Driver& d = D();
        std::lock_guard lock(d.mutex);
        d.windows.emplace_back(id, rec[0]);
        // Later windows share the subscription that the first one started.
        if (!d.mailbox)
            d.mailbox = simmail::Listen(kMailbox, Deliver);
        return d.mailbox ? 0 : 8;
    }
    case 0x8005205B:  // this instance's trigger windows hear nothing more
        DropWindows(id, false);
        return 0;
    default:
        return 50;
    }
}

bool IsName(const wchar_t* name) { return name && std::wstring(name) == L"IMG1:"; }

int64_t Open(const wchar_t*, uint32_t access, uint32_t* error)
{
    const auto present = OvtSim::PresentDevices();
    if (std::find(present.begin(), present.end(), L"IMG1:") == present.end()) {
        *error = 2;
        return 0;
    }
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    // Non-zero access claims the device and fails while another instance has it. Access 0 makes no
    // claim and succeeds even then.
    if (access != 0) {
        if (d.exclusive) {
            *error = 32;  // ERROR_SHARING_VIOLATION
            return 0;
        }
    }
    const int64_t id = d.next++;
    if (access != 0)
        d.exclusive = id;
    *error = 0;
    return id;
}

// Claim and windows go together. Closing an id twice does nothing the second time.
void Close(int64_t id) { DropWindows(id, true); }

}  // namespace

namespace simimg {
const simcapture::Driver kDriver = {L"IMG", IsName, Open, IoControl, Close, kIdBase};
void Trigger(bool down) { simmail::Send(kMailbox, down ? "trigger 1" : "trigger 0"); }
}  // namespace simimg

extern "C" unsigned long Scanner_PSD_PowerState(int op, uint8_t* value)
{
    if (!value)
        return OvtSdkStatus::kInvalidArgument;
    // Op 1 reads the power state as 0 or 1, on when nothing is stored. Op 0 writes it, with any
    // non-zero byte stored as 1.
    if (op == 1) {
        *value = static_cast<uint8_t>(Int("Power", 1) != 0);
        return 0;
    }
    if (op == 0)
        return Store("Power", *value ? L"1" : L"0") ? 0 : OvtSdkStatus::kStorageFailed;
    return OvtSdkStatus::kInvalidArgument;
}

extern "C" void Scanner_PSD_EndInstance() { Store("Instances", std::to_wstring(Int("Instances", 0) + 1)); }

namespace OvtSim {

bool SetImagerPresent(bool present, const std::wstring& friendlyName)
{
    if (!present)
        return UnplugDevice(L"IMG1:");
    // The name is stored before the device is plugged in, so a program that reacts to its arrival
    // reads the new name. If storing fails, the device is not plugged in.
    return Store("FriendlyName", friendlyName) && PlugDevice(L"IMG1:", kImagerClass);
}

}  // namespace OvtSim
