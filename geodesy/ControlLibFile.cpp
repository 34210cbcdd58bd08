#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <unordered_set>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "platform/base/FileStamp.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

namespace {

// Commas and line breaks would shift every later field of the line.
std::wstring Field(const std::wstring& text) {
    std::wstring s = text;
    std::replace_if(s.begin(), s.end(), [](wchar_t c) { return c == L',' || c == L'\r' || c == L'\n'; }, L' ');
    return s;
}

const wchar_t* UseText(int32_t mode) {
    switch (mode) {
    case 3: return L"Y,Y";
    case 1: return L"Y,N";
    case 2: return L"N,Y";
    default: return L"N,N";
    }
}

// The refusal of a rewrite over a library that was there but could not be read.
FileResult NotReadRefusal(const std::wstring& path) {
    FileResult r;
    r.ok = false;
    r.error = ERROR_READ_FAULT;
    r.message = path + L": " + LoadStringW(8636);  // "it could not be read; it was not rewritten"
    return r;
}

void ShowWriteFailure(const FileResult& r) {
    MessageBoxW(0, r.message, L"Warning", MB_OK | MB_ICONEXCLAMATION);
}

std::wstring WithResiduals(ControlPointPair p, const std::pair<double, double>& residuals) {
    p.HorizontalResidual = residuals.first;
    p.VerticalResidual = residuals.second;
    return CControlLib::PairLine(p);
}

// A coordinate text as the number it reads as, so that "30.3" and "30.3000"
// are one place; a text that is no number stands for itself.
std::wstring CoordinateKey(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    double value = std::wcstod(begin, &end);
    if (end != begin) {
        while (*end == L' ' || *end == L'\t') ++end;
        if (*end == 0 && std::isfinite(value)) {
            if (value == 0) value = 0;  // -0 is 0
            return FormatW(L"#%.17g", value);
        }
    }
    return L"'" + text;
}

// What makes two pairs the same pair: both names and the six coordinates.
std::wstring PairKey(const ControlPointPair& p) {
    std::wstring key = p.KnownName + L'\x1f' + p.MeasuredName;
    for (const std::wstring* text : {&p.KnownNorth, &p.KnownEast, &p.KnownHeight, &p.MeasuredLatitude,
                                     &p.MeasuredLongitude, &p.MeasuredHeight})
        key += L'\x1f' + CoordinateKey(*text);
    return key;
}

}  // namespace

CControlLib::CControlLib(ControlLibOwner* owner) : m_owner(owner) { Clear(); }

void CControlLib::Clear() {
    m_unread = false;
    m_pairs.clear();
    m_filedResiduals.clear();
    m_result.seven.used = 0;
    m_result.plane.used = 0;
    m_result.fit.mode = 0;
    m_result.correct.used = 0;
    const double hRes = m_correctPoint.HorizontalResidual, vRes = m_correctPoint.VerticalResidual;
    m_correctPoint = ControlPointPair();
    m_correctPoint.HorizontalResidual = hRes;
    m_correctPoint.VerticalResidual = vRes;
    m_changed = 1;
}

size_t CControlLib::AddPoint(const ControlPointPair& pair) {
    m_pairs.push_back(pair);
    return m_pairs.size() - 1;
}

void CControlLib::RemovePoint(size_t index) {
    if (index < m_pairs.size()) m_pairs.erase(m_pairs.begin() + static_cast<ptrdiff_t>(index));
    if (index < m_filedResiduals.size())
        m_filedResiduals.erase(m_filedResiduals.begin() + static_cast<ptrdiff_t>(index));
}

std::wstring CControlLib::PairLine(const ControlPointPair& p) {
    return FormatW(L"%s,%s,%s,%s,%s,%s,%s,%.3f,%.3f,%s,%s,\r\n", Field(p.KnownName).c_str(),
                   Field(p.KnownNorth).c_str(), Field(p.KnownEast).c_str(), Field(p.KnownHeight).c_str(),
                   Field(p.MeasuredLatitude).c_str(), Field(p.MeasuredLongitude).c_str(),
                   Field(p.MeasuredHeight).c_str(), p.HorizontalResidual, p.VerticalResidual, UseText(p.UseMode),
                   Field(p.MeasuredName).c_str());
}

std::string CControlLib::FileBytes() const {
    std::string bytes;
    for (size_t i = 0; i < m_pairs.size(); ++i)
        bytes += WideToMb(i < m_filedResiduals.size() ? WithResiduals(m_pairs[i], m_filedResiduals[i]) : PairLine(m_pairs[i]));
    bytes += WideToMb(L"[CORRECT]" + PairLine(m_correctPoint));
    return bytes;
}

int CControlLib::WriteFile(const std::wstring& path, int mode) {
    const std::string bytes = FileBytes();
    const bool library = mode == 1 && path == m_path && !path.empty();
    // Refused once in this action already: the file is not tried again (it is
    // still as the other program left it), the copy takes what is held now.
    if (library && m_actions > 0 && m_refusedFile == path) {
        if (m_keptIn.empty() || SafeWriteFile(m_keptIn, bytes)) return 0;
        // The copy itself was changed meanwhile: a new refusal, said with a new copy.
        ForgetFileRead(m_keptIn);
        m_refusedFile.clear();
        m_keptIn.clear();
    }
    // A library that could not be read is left as its open said it would be; gone, it leaves nothing to lose.
    if (library && m_unread && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) m_unread = false;
    const FileResult r = library && m_unread ? NotReadRefusal(path)
                         : mode == 0         ? AppendRecord(path, bytes)
                                             : SafeWriteFile(path, bytes);
    if (r) {
        // A library made here: what the next rewrite may go over from now on.
        if (mode == 1 && path == m_path) NoteFileRead(path, bytes);
        return 1;
    }
    if (mode == 0) {
        ShowWriteFailure(r);
        return 0;
    }
    // A rewrite refused (a file another program changed, a full card) loses
    // nothing: what was to be written goes beside the file, and the box says where.
    const std::wstring why = MessageOnLines(r.message);
    const std::wstring copy = SaveCopyBeside(path);
    if (library && m_actions > 0) {
        if (!m_keptIn.empty()) ForgetFileRead(m_keptIn);
        m_refusedFile = path;
        m_keptIn = copy;
        // The action's later rewrites of the copy go only over what was written here.
        if (!copy.empty()) NoteFileRead(copy, bytes);
    }
    MessageBoxW(0,
                copy.empty() ? FormatW(LoadStringW(kIdsChangesHeld).c_str(), why.c_str())
                             : FormatW(LoadStringW(kIdsChangesKeptBeside).c_str(), why.c_str(), copy.c_str()),
                L"Warning", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

CControlLib::Action::Action(CControlLib& lib) : m_lib(lib) { ++m_lib.m_actions; }

CControlLib::Action::~Action() {
    if (--m_lib.m_actions > 0) return;
    if (!m_lib.m_keptIn.empty()) ForgetFileRead(m_lib.m_keptIn);
    m_lib.m_refusedFile.clear();
    m_lib.m_keptIn.clear();
}

std::wstring CControlLib::SaveCopyBeside(const std::wstring& path) const {
    std::wstring copy = FreeNameBeside(path, L"-edited", L".cot");
    SafeFileWriter writer;
    FileResult result = writer.Begin(copy);
    if (result) {
        writer.Write(FileBytes());
        // Never over a file that came meanwhile.
        writer.ReplaceOnlyIfSize(false, 0);
        result = writer.Commit();
    }
    return result ? copy : std::wstring();
}

std::vector<std::pair<double, double>> CControlLib::Residuals() const {
    std::vector<std::pair<double, double>> all;
    for (const ControlPointPair& p : m_pairs) all.emplace_back(p.HorizontalResidual, p.VerticalResidual);
    return all;
}

void CControlLib::SolutionCancelled(std::vector<std::pair<double, double>> before) {
    // After an earlier cancel the file still holds what it held before that one.
    if (m_filedResiduals.empty()) m_filedResiduals = std::move(before);
}

int CControlLib::ParseLine(std::wstring_view line, ControlPointPair& pair) {
    pair.KnownName.clear();
    pair.KnownNorth.clear();
    pair.KnownEast.clear();
    pair.KnownHeight.clear();
    pair.MeasuredName.clear();
    pair.MeasuredLatitude.clear();
    pair.MeasuredLongitude.clear();
    pair.MeasuredHeight.clear();
    pair.UseMode = 0;
    std::wstring* texts[7] = {&pair.KnownName,        &pair.KnownNorth,        &pair.KnownEast,
                              &pair.KnownHeight,      &pair.MeasuredLatitude,  &pair.MeasuredLongitude,
                              &pair.MeasuredHeight};
    std::wstring flags[2];
    size_t start = 0;
    for (int index = 0; index <= 11; ++index) {
        if (start > line.size()) return 0;
        const size_t comma = line.find(L',', start);
        const std::wstring field(line.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos
                                                                                       : comma - start));
        start = comma == std::wstring_view::npos ? line.size() + 1 : comma + 1;
        if (index < 7) *texts[index] = field;
        else if (index == 7) pair.HorizontalResidual = _wtof(field.c_str());
        else if (index == 8) pair.VerticalResidual = _wtof(field.c_str());
        else if (index < 11) flags[index - 9] = field;
        else pair.MeasuredName = field;
    }
    const bool h = flags[0] == L"Y", v = flags[1] == L"Y";
    pair.UseMode = h && v ? 3 : h ? 1 : v ? 2 : 0;
    return 1;
}

int CControlLib::Load(std::wstring path) { return Read(std::move(path), false); }

int CControlLib::Import(std::wstring path) { return Read(std::move(path), true); }

int CControlLib::Read(std::wstring path, bool skipHeld) {
    TrimRight(path);
    if (path.empty()) return 0;
    // What a rewrite of the project's library may go over: read now, whatever
    // the form of the name it was chosen by (the project's own file imported
    // takes in another program's change, and the next rewrite goes over it).
    const std::optional<std::string> host = ResolveHostPath(path), own = ResolveHostPath(m_path);
    const bool library = path == m_path || (!m_path.empty() && host && own && *host == *own);
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxLibraryBytes)) {
        // A project without its library yet: a file another program puts there
        // before the first write is not written over.
        const DWORD error = GetLastError();
        if (library) {
            m_unread = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
            if (!m_unread) NoteFileAbsent(path);
        }
        SetLastError(error);
        return 0;
    }
    if (library) {
        m_unread = false;
        NoteFileRead(path, bytes);
    }
    TakeBytes(bytes, skipHeld);
    return 1;
}

void CControlLib::LoadBytes(std::string_view bytes) { TakeBytes(bytes, false); }

void CControlLib::TakeBytes(std::string_view bytes, bool skipHeld) {
    std::unordered_set<std::wstring> held;
    if (skipHeld)
        for (const ControlPointPair& p : m_pairs) held.insert(PairKey(p));
    // Lines are cut on the raw bytes and converted one by one, so a Chinese
    // name is never split between two conversions.
    std::string_view rest(bytes);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        if (end == std::string_view::npos) end = rest.find('\r');
        // Text behind the last line end may be a torn line: it is not read.
        if (end == std::string_view::npos) break;
        std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        // The CR of a CR LF line end is no part of any field.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::wstring line = MbToWide(raw);
        if (line.size() < 5) continue;
        if (line.find(L"[CORRECT]") != std::wstring::npos) {
            ParseLine(std::wstring_view(line).substr(std::min<size_t>(9, line.size())), m_correctPoint);
        } else {
            ControlPointPair pair;
            if (ParseLine(line, pair) && (!skipHeld || held.insert(PairKey(pair)).second)) m_pairs.push_back(pair);
        }
    }
}

int CControlLib::SaveAndLog() {
    // The log tells what the library file holds, so it is written only once the file took the pairs.
    if (!WriteFile(m_path, 1)) return 0;
    if (m_owner) {
        m_owner->WriteLog(L"Control Coordinate Library Calculate:");
        const std::wstring log = m_owner->LogPath();
        if (!log.empty()) WriteFile(log, 0);
    }
    return 1;
}
