/*
 * Reads a DXF drawing, as a stream of code and value pairs, into tables, block headers and
 * entities, and draws the visible ones through a view. Read and ReadBytes open the pairs and hand
 * over to ReadPairs, which runs Walk, Link and Report in that order. Walk and the section readers
 * share position_ and section_: each leaves position_ on the pair its caller must look at next.
 * Link ties entities to their table entries and builds modelSpace_, which Draw and GetExtents work
 * from, so both need a finished read. Damage is counted along the way and put into words by
 * Problem.
 */
#include "mapview/dxf/DxfDrawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>

#include "mapview/MapMessages.h"
#include "mapview/dxf/DxfPainter.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "shell/helpers/AppendTextFile.h"
#include "shell/helpers/ProgramFolders.h"

namespace {

// Problem hands these texts their arguments by position, so a changed string must keep the order
// used there: name, count, first bad value and line for 7104, but name, count and line for the
// other 71xx ids.
constexpr UINT IDS_DXF_CANNOT_OPEN = 7100;
constexpr UINT IDS_DXF_BINARY = 7101;
constexpr UINT IDS_DXF_TOO_LARGE = 7102;
constexpr UINT IDS_DXF_TRUNCATED = 7103;
constexpr UINT IDS_DXF_BAD_NUMBERS = 7104;
constexpr UINT IDS_DXF_BAD_CODES = 7105;
constexpr UINT IDS_DXF_DAMAGED_LEFT_OUT = 8401;
constexpr UINT IDS_DXF_PASSED_OVER = 8402;
constexpr UINT IDS_DXF_READ = 8403;

// The groups each drawn kind cannot be placed without (its defining points).
constexpr int kOnePoint[] = {10, 20};
constexpr int kTwoPoints[] = {10, 20, 11, 21};
constexpr int kCentreAndRadius[] = {10, 20, 40};
constexpr int kThreeCorners[] = {10, 20, 11, 21, 12, 22};

// Kinds passed over are listed by name; a damaged file may hold any text where a
// kind belongs, so only name-like values are kept apart, and only a few of them.
constexpr size_t kMaxKindsNamed = 8;
constexpr size_t kMaxKindName = 31;

void WriteDiagnostic(const wchar_t* name, const wchar_t* text)
{
    // Each write replaces the file with this text, synced: a file that holds it
    // already stays as it is, which is what writing it again would leave.
    std::string now;
    if (ReadWholeFile(std::wstring(kSettingsFolder) + L"\\" + name, now, 64) && now == WideToMb(text)) return;
    std::wstring path = name;
    AppendTextFile(path, text, true);
}

std::wstring TrimTrailingBlanks(std::wstring s)
{
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r' || s.back() == L'\n'))
        s.pop_back();
    return s;
}

// The progress window answers 1 when the program is ending: the reading stops there.
struct ReadingStopped {};

void SendProgress(HWND window, int percent)
{
    // SendMessage waits for the window's answer, so a stop request is seen before more is read.
    // The exception unwinds through the walk to ReadPairs, which clears the half-read drawing.
    // With no window nothing is sent and reading cannot be stopped this way.
    if (window && SendMessage(window, UM_LOADPROGRESS, static_cast<WPARAM>(percent), 0) != 0) throw ReadingStopped{};
}

}  // namespace

CDxfDrawing::~CDxfDrawing() { Clear(); }

void CDxfDrawing::Clear()
{
    pairs_.Clear();
    bytes_.clear();
    // Destructors run here, while the arena still holds the entities; releasing first would have
    // them run on freed memory. modelSpace_ holds plain pointers into the arena, so it has to be
    // emptied along with it.
    entities_.clear();
    arena_->release();
    modelSpace_.clear();
    position_ = 0;
    section_ = kNone;
}

// Ranks the findings: trouble with the file as a whole comes before damaged entities, and those
// before kinds that are not drawn. With no file problem, 2 damaged entities and 5 passed over
// answer 8401.
UINT CDxfDrawing::ProblemId() const
{
    if (problemId_ != 0) return problemId_;
    if (damaged_ > 0) return IDS_DXF_DAMAGED_LEFT_OUT;
    if (!passedOver_.empty()) return IDS_DXF_PASSED_OVER;
    return 0;
}

// Builds one lead sentence and adds the entity findings to it, so a file can be told as truncated
// and as having damaged entities in one text. When just entity findings exist, the lead is the
// plain IDS_DXF_READ text.
std::wstring CDxfDrawing::Problem() const
{
    if (ProblemId() == 0) return std::wstring();
    std::wstring text;
    if (problemId_ == IDS_DXF_BAD_NUMBERS) {
        text = FormatW(LoadStringW(problemId_).c_str(), problemName_.c_str(), static_cast<int>(badNumbers_),
                       firstBadValue_.c_str(), static_cast<int>(firstBadNumberLine_));
    } else if (problemId_ != 0) {
        text = FormatW(LoadStringW(problemId_).c_str(), problemName_.c_str(), static_cast<int>(badNumbers_),
                       static_cast<int>(firstBadNumberLine_));
    } else {
        text = FormatW(LoadStringW(IDS_DXF_READ).c_str(), problemName_.c_str());
    }
    if (damaged_ > 0)
        text += L" " + FormatW(LoadStringW(IDS_DXF_DAMAGED_LEFT_OUT).c_str(), static_cast<int>(damaged_),
                               static_cast<int>(firstDamagedLine_));
    if (!passedOver_.empty()) {
        std::wstring kinds;
        for (const auto& [name, count] : passedOver_)
            kinds += (kinds.empty() ? L"" : L", ") + MbToWide(name) + L" " + std::to_wstring(count);
        text += L" " + FormatW(LoadStringW(IDS_DXF_PASSED_OVER).c_str(), kinds.c_str());
    }
    return text;
}

bool CDxfDrawing::Read(const std::wstring& rawPath, HWND progressWindow)
{
    problemId_ = 0;
    problemName_.clear();
    const std::wstring path = TrimTrailingBlanks(rawPath);
    // A blank path returns before Clear, so a drawing loaded earlier keeps its entities.
    if (path.empty()) return false;
    WriteDiagnostic(L"Debug_Entity.txt", L"Read Entity...\r\n\r\n");
    WriteDiagnostic(L"Debug_ReadDxf.txt", L"Read DXF...\r\n\r\n");
    WriteDiagnostic(L"Debug_ReadTable.txt", L"Read Table...\r\n\r\n");
    Clear();
    problemName_ = path;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
        problemId_ = IDS_DXF_CANNOT_OPEN;
        return false;
    }
    const uint64_t length = file.GetLength();
    if (length > kMaxFileBytes) {
        problemId_ = IDS_DXF_TOO_LARGE;
        return false;
    }
    pairs_.Open(std::move(file), length);
    return ReadPairs(progressWindow);
}

// Takes the bytes over and reads them the way a file is read. Clear comes first because it empties
// bytes_, and bytes_ has to be filled before Open and kept until reading ends.
bool CDxfDrawing::ReadBytes(std::string bytes, HWND progressWindow, size_t blockBytes)
{
    Clear();
    bytes_ = std::move(bytes);
    pairs_.Open(bytes_, blockBytes);
    return ReadPairs(progressWindow);
}

// Resets the findings, reads and links the pairs, then judges them. True means the file was read,
// even with damage in it; false leaves no entities behind.
bool CDxfDrawing::ReadPairs(HWND progressWindow)
{
    problemId_ = 0;
    badNumbers_ = firstBadNumberLine_ = firstBadPair_ = 0;
    firstBadValue_.clear();
    damaged_ = firstDamagedLine_ = 0;
    passedOver_.clear();
    sawEof_ = openSection_ = false;
    bool ok = true;
    try {
        if (pairs_.StartsWith("AutoCAD Binary DXF")) {
            problemId_ = IDS_DXF_BINARY;
            ok = false;
        } else {
            SendProgress(progressWindow, 0);
            struct Context {
                HWND window;
            } context{progressWindow};
            // A captureless function is passed, so the window travels through context, which must
            // outlive the calls; hence the reset after ReadToEnd. Percent 0 is skipped because it
            // was sent above.
            pairs_.SetProgress(
                [](void* c, int percent) {
                    if (percent > 0) SendProgress(static_cast<Context*>(c)->window, percent);
                },
                &context);
            Walk();
            // Damage after the end marker is said too.
            pairs_.ReadToEnd();
            pairs_.SetProgress(nullptr, nullptr);
            SendProgress(progressWindow, 100);
            // Linking waits for the end of the file because a table may come after the entities
            // that name its entries.
            Link();
        }
    } catch (const std::bad_alloc&) {
        Clear();
        problemId_ = IDS_DXF_TOO_LARGE;
        return false;
    } catch (const ReadingStopped&) {
        Clear();
        return false;
    }
    // Skipped for the binary form, where Report would see no EOF and replace that message with the
    // truncated one.
    if (ok) Report();
    // The pairs and bytes are needed only while reading.
    pairs_.Clear();
    bytes_.clear();
    bytes_.shrink_to_fit();
    return ok;
}

// Picks the one file problem to tell: damaged group codes first, then a missing end, then bad
// numbers. With bad codes, badNumbers_ is overwritten by their count, so Problem can use the same
// fields for either.
void CDxfDrawing::Report()
{
    const DxfPairIssues& issues = pairs_.Issues();
    if (issues.badCodes > 0) {
        badNumbers_ = issues.badCodes;
        firstBadNumberLine_ = issues.firstBadCodeLine;
        problemId_ = IDS_DXF_BAD_CODES;
    } else if (!sawEof_ || openSection_ || issues.oddLineCount) {
        problemId_ = IDS_DXF_TRUNCATED;
    } else if (badNumbers_ > 0) {
        problemId_ = IDS_DXF_BAD_NUMBERS;
        firstBadNumberLine_ = DxfPairList::LineOf(firstBadPair_) + 1;  // the value's line
    }
}

// Finds the pair that opens the next record, or the first position past the data when none
// follows. Starting on a code-0 pair returns it at once, which is why callers pass the pair after
// the record's own.
size_t CDxfDrawing::RecordEnd(size_t from)
{
    size_t i = from;
    while (pairs_.Has(i) && pairs_.Code(i) != 0) ++i;
    return i;
}

// Adds a record's bad values to the total and keeps the first one met in the whole file. It must
// be called before the walk releases the record's pairs.
void CDxfDrawing::NoteNumbers(const DxfGroups& g)
{
    if (g.badNumbers == 0) return;
    if (badNumbers_ == 0) {
        // The pair is gone by the time the drawing is read: its text is kept now.
        firstBadPair_ = g.firstBadPair;
        firstBadValue_ = pairs_.Text(g.firstBadPair).substr(0, 40);
    }
    badNumbers_ += g.badNumbers;
}

void CDxfDrawing::Walk()
{
    position_ = 0;
    // Every record starts with a code-0 pair; the walk visits each of them once, so
    // unknown sections, tables and entities are passed over without ending anything.
    while (pairs_.Has(position_)) {
        // Pairs before the position may be dropped from here on, so position_ moves forward and
        // earlier pairs must not be read again.
        pairs_.Release(position_);
        if (pairs_.Code(position_) != 0) {
            ++position_;
            continue;
        }
        if (pairs_.ValueIs(position_, "EOF")) {
            sawEof_ = true;
            break;
        }
        if (!pairs_.ValueIs(position_, "SECTION")) {
            ++position_;
            continue;
        }
        ++position_;
        section_ = kOther;
        if (pairs_.Has(position_)) {
            const size_t at = position_++;
            if (pairs_.ValueIs(at, "HEADER")) section_ = kHeader;
            else if (pairs_.ValueIs(at, "TABLES")) section_ = kTables;
            else if (pairs_.ValueIs(at, "BLOCKS")) section_ = kBlocks;
            else if (pairs_.ValueIs(at, "ENTITIES")) section_ = kEntities;
        }
        openSection_ = true;
        switch (section_) {
        case kTables:
            while (pairs_.Has(position_) && section_ == kTables) {
                const size_t i = position_;
                pairs_.Release(i);
                if (pairs_.Code(i) != 0) {
                    ++position_;
                } else if (pairs_.ValueIs(i, "TABLE")) {
                    position_ = i + 1;
                    int table = kOtherTable;
                    if (pairs_.Has(position_)) {
                        const size_t at = position_++;
                        if (pairs_.ValueIs(at, "LAYER")) table = kLayer;
                        else if (pairs_.ValueIs(at, "LTYPE")) table = kLineType;
                        else if (pairs_.ValueIs(at, "STYLE")) table = kStyle;
                        else if (pairs_.ValueIs(at, "DIMSTYLE")) table = kDimStyle;
                    }
                    ReadTable(table);
                } else if (pairs_.ValueIs(i, "ENDSEC")) {
                    ++position_;
                    section_ = kNone;
                } else if (pairs_.ValueIs(i, "SECTION") || pairs_.ValueIs(i, "EOF")) {
                    break;  // a section without its end: the next one starts here
                } else {
                    ++position_;
                }
            }
            break;
        case kBlocks:
            ReadBlocksSection();
            break;
        case kEntities:
            ReadEntities(false);
            break;
        default:
            // Header and unknown sections: nothing is read, up to their end.
            while (pairs_.Has(position_)) {
                pairs_.Release(position_);
                if (pairs_.Code(position_) == 0) {
                    if (pairs_.ValueIs(position_, "ENDSEC")) {
                        ++position_;
                        section_ = kNone;
                        break;
                    }
                    if (pairs_.ValueIs(position_, "SECTION") || pairs_.ValueIs(position_, "EOF")) break;
                }
                ++position_;
            }
            break;
        }
        // A section that met SECTION or EOF instead of ENDSEC keeps its kind in section_, so
        // openSection_ stays true; Report calls the file truncated if that holds for the last
        // section.
        if (section_ == kNone) openSection_ = false;
    }
}

void CDxfDrawing::ReadTable(int table)
{
    static constexpr std::string_view kEntryNames[] = {"DIMSTYLE", "LAYER", "LTYPE", "STYLE"};
    std::string_view entryName;
    switch (table) {
    case kDimStyle: entryName = kEntryNames[0]; break;
    case kLayer: entryName = kEntryNames[1]; break;
    case kLineType: entryName = kEntryNames[2]; break;
    case kStyle: entryName = kEntryNames[3]; break;
    default: break;
    }
    // The table's own header groups run to the first code-0 pair.
    position_ = RecordEnd(position_);
    while (pairs_.Has(position_)) {
        const size_t i = position_;
        pairs_.Release(i);
        if (pairs_.ValueIs(i, "ENDTAB")) {
            ++position_;
            return;
        }
        // The pair is left for Walk, which handles ENDSEC, a new section, a new table or EOF from
        // this position.
        if (pairs_.ValueIs(i, "ENDSEC") || pairs_.ValueIs(i, "SECTION") || pairs_.ValueIs(i, "TABLE") ||
            pairs_.ValueIs(i, "EOF"))
            return;  // a table without its end
        const size_t begin = i + 1, end = RecordEnd(begin);
        position_ = end;
        if (entryName.empty() || !pairs_.ValueIs(i, entryName)) continue;
        DxfGroups groups(pairs_, begin, end, names_);
        switch (table) {
        case kDimStyle: dimStyles_.push_back(std::make_unique<CDxfDimStyle>()); dimStyles_.back()->Read(groups); break;
        case kLayer: layers_.push_back(std::make_unique<CDxfLayer>()); layers_.back()->Read(groups); break;
        case kLineType: lineTypes_.push_back(std::make_unique<CDxfLineType>()); lineTypes_.back()->Read(groups); break;
        case kStyle: textStyles_.push_back(std::make_unique<CDxfTextStyle>()); textStyles_.back()->Read(groups); break;
        default: break;
        }
        NoteNumbers(groups);
    }
}

// Reads block headers and, through ReadEntities(true), the entities between BLOCK and ENDBLK.
// Those join entities_ like the others, marked inBlock, so Link keeps them out of modelSpace_.
void CDxfDrawing::ReadBlocksSection()
{
    while (pairs_.Has(position_)) {
        const size_t i = position_;
        pairs_.Release(i);
        if (pairs_.Code(i) != 0) {
            ++position_;
            continue;
        }
        if (pairs_.ValueIs(i, "BLOCK")) {
            const size_t begin = i + 1, end = RecordEnd(begin);
            DxfGroups groups(pairs_, begin, end, names_);
            blocks_.push_back(std::make_unique<CDxfBlock>());
            blocks_.back()->Read(groups);
            NoteNumbers(groups);
            position_ = end;
            ReadEntities(true);
            continue;
        }
        if (pairs_.ValueIs(i, "ENDSEC")) {
            ++position_;
            section_ = kNone;
            return;
        }
        if (pairs_.ValueIs(i, "SECTION") || pairs_.ValueIs(i, "EOF")) return;
        ++position_;
    }
}

template <class T>
DxfEntityPtr CDxfDrawing::New()
{
    // Placement new into the arena: the deleter runs just the destructor, and the memory comes
    // back when Clear releases the arena.
    return DxfEntityPtr(new (arena_->allocate(sizeof(T), alignof(T))) T);
}

// Matches the record's name against the table and builds the entity through a member pointer. A
// new kind needs a row with the groups that fix its position. POLYLINE requires none, because its
// position comes from the VERTEX records behind it.
DxfEntityPtr CDxfDrawing::MakeEntity(size_t at, std::span<const int>& required)
{
    struct Kind {
        std::string_view name;
        std::span<const int> required;
        DxfEntityPtr (CDxfDrawing::*make)();
    };
    static const Kind kKinds[] = {
        {"LINE", kTwoPoints, &CDxfDrawing::New<CDxfLine>},
        {"POINT", kOnePoint, &CDxfDrawing::New<CDxfPoint>},
        {"CIRCLE", kCentreAndRadius, &CDxfDrawing::New<CDxfCircle>},
        {"ELLIPSE", kTwoPoints, &CDxfDrawing::New<CDxfEllipse>},
        {"TEXT", kOnePoint, &CDxfDrawing::New<CDxfText>},
        {"ARC", kCentreAndRadius, &CDxfDrawing::New<CDxfArc>},
        {"SOLID", kThreeCorners, &CDxfDrawing::New<CDxfSolid>},
        {"INSERT", kOnePoint, &CDxfDrawing::New<CDxfInsert>},
        {"POLYLINE", {}, &CDxfDrawing::New<CDxfPolyline>},
        {"DIMENSION", {}, &CDxfDrawing::New<CDxfDimension>},
    };
    for (const Kind& k : kKinds) {
        if (!pairs_.ValueIs(at, k.name)) continue;
        required = k.required;
        return (this->*k.make)();
    }
    required = {};
    return nullptr;
}

// Sets one bit in seen for each required group met, so repeats do no harm and order is free. For
// 10, 20, 40 the goal is (1 << 3) - 1 = 7: groups 10 and 40 alone give 1 + 4 = 5 and fail. With no
// required groups both sides are 0. The list must stay shorter than the 32 bits of seen.
bool CDxfDrawing::RecordWhole(size_t begin, size_t end, std::span<const int> required)
{
    if (!pairs_.Has(end)) return false;  // the file ends inside the record
    uint32_t seen = 0;
    for (size_t i = begin; i < end; ++i) {
        const int32_t code = pairs_.Code(i);
        if (code == DxfPairList::kBadCode) return false;
        for (size_t k = 0; k < required.size(); ++k)
            if (code == required[k]) seen |= 1u << k;
    }
    return seen == (1u << required.size()) - 1;
}

// The three names that close or continue another record are ignored. A value such as "hatch" is
// counted as HATCH, while "12.5" has a character outside the allowed set and counts as damage.
void CDxfDrawing::NotePassedOver(size_t at)
{
    if (pairs_.ValueIs(at, "SEQEND") || pairs_.ValueIs(at, "VERTEX") || pairs_.ValueIs(at, "ENDBLK")) return;
    std::string_view value = pairs_.Value(at);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // A kind is a name of letters, digits, '_' and '-' with a letter in it (3DFACE is
    // one). Anything else where a kind belongs (a number above all, when the groups
    // are out of step) is damage.
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    bool kind = !value.empty() && value.size() <= kMaxKindName, letter = false;
    for (char c : value) {
        letter = letter || isLetter(c);
        if (!(isLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-')) kind = false;
    }
    kind = kind && letter;
    if (!kind) {
        NoteDamaged(at);
        return;
    }
    std::string name(value);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    // Only a few kinds are named; the others are counted together.
    if (passedOver_.size() >= kMaxKindsNamed && !passedOver_.count(name)) name.assign(1, '?');
    // The '?' key cannot clash with a kind, since that character fails the test above. With eight
    // kinds held, a ninth adds to '?', and known kinds go on counting under their own names.
    ++passedOver_[name];
}

void CDxfDrawing::NoteDamaged(size_t at)
{
    if (damaged_++ == 0) firstDamagedLine_ = DxfPairList::LineOf(at);
}

// Called with position_ just after the POLYLINE record. Takes the VERTEX records that follow and
// stops at the first other one, normally SEQEND, which ReadEntities steps over.
bool CDxfDrawing::ReadPolylineVertices(CDxfPolyline& polyline)
{
    static constexpr std::span<const int> kVertexGroups = kOnePoint;
    // The vertices gather in a list kept from polyline to polyline, then are copied
    // into the arena at their number.
    vertices_.clear();
    bool whole = true;
    while (pairs_.Has(position_) && pairs_.Code(position_) == 0 && pairs_.ValueIs(position_, "VERTEX")) {
        pairs_.Release(position_);
        const size_t begin = position_ + 1, end = RecordEnd(begin);
        DxfGroups groups(pairs_, begin, end, names_);
        vertices_.emplace_back();
        vertices_.back().Read(groups);
        NoteNumbers(groups);
        // One bad vertex spoils the polyline, yet the loop goes on so that position_ gets past the
        // whole list.
        whole = whole && groups.badNumbers == 0 && RecordWhole(begin, end, kVertexGroups);
        position_ = end;
    }
    static_assert(std::is_trivially_destructible_v<CDxfVertex>, "the arena never destroys them");
    if (!vertices_.empty()) {
        auto* kept = static_cast<CDxfVertex*>(
            arena_->allocate(vertices_.size() * sizeof(CDxfVertex), alignof(CDxfVertex)));
        // The arena gives raw memory, so the vertices are constructed by copying, not assigned.
        // The span lasts until Clear releases the arena.
        std::uninitialized_copy(vertices_.begin(), vertices_.end(), kept);
        polyline.vertices = std::span<const CDxfVertex>(kept, vertices_.size());
    }
    return whole && pairs_.Has(position_);
}

// Turns records into entities until the section or block ends. Damaged ones are counted and left
// out, in blocks too; kinds not drawn are counted outside blocks.
void CDxfDrawing::ReadEntities(bool inBlock)
{
    while (pairs_.Has(position_)) {
        const size_t i = position_;
        pairs_.Release(i);
        if (pairs_.Code(i) != 0) {
            ++position_;
            continue;
        }
        if (inBlock && pairs_.ValueIs(i, "ENDBLK")) {
            position_ = RecordEnd(i + 1);
            return;
        }
        if (pairs_.ValueIs(i, "ENDSEC")) {
            if (!inBlock) {
                ++position_;
                section_ = kNone;
            }
            return;  // inside a block: the block lacked its end, the section ends here
        }
        if (pairs_.ValueIs(i, "SECTION") || pairs_.ValueIs(i, "EOF") || (inBlock && pairs_.ValueIs(i, "BLOCK")))
            return;
        std::span<const int> required;
        DxfEntityPtr entity = MakeEntity(i, required);
        const size_t begin = i + 1, end = RecordEnd(begin);
        position_ = end;
        if (!entity) {
            // SEQEND, ENDBLK out of place, and entity types this map does not draw.
            if (!inBlock) NotePassedOver(i);
            continue;
        }
        DxfGroups groups(pairs_, begin, end, names_);
        entity->view = view_;
        entity->inBlock = inBlock;
        entity->Read(groups, names_);
        NoteNumbers(groups);
        // Checked before the vertices are read, because ReadPolylineVertices releases pairs and
        // this record's may be gone afterwards.
        bool whole = groups.badNumbers == 0 && RecordWhole(begin, end, required);
        // The call stands left of && so that it runs even for a damaged header; otherwise the
        // polyline's vertices would be met as stray records.
        if (auto* polyline = dynamic_cast<CDxfPolyline*>(entity.get()))
            whole = ReadPolylineVertices(*polyline) && whole;
        // Half an entity would be drawn (and measured) somewhere it never was.
        if (!whole) {
            NoteDamaged(i);
            continue;
        }
        entities_.push_back(std::move(entity));
    }
}

namespace {

// Finds the first entry of a name, letter case included; consecutive entities mostly
// share their names, so the last answer is kept.
template <class Entry>
class NameLinker {
public:
    explicit NameLinker(const std::vector<std::unique_ptr<Entry>>& list) : list_(list) {}
    const Entry* operator()(const std::wstring* name)
    {
        // Compares addresses, not text: the same pointer gives the kept answer, even when that is
        // null for a name not found. Equal text at another address is searched again with the same
        // result.
        if (name == lastName_) return last_;
        lastName_ = name;
        last_ = nullptr;
        if (name && !name->empty())
            for (const auto& entry : list_)
                if (entry->name == *name) {
                    last_ = entry.get();
                    break;
                }
        return last_;
    }

private:
    const std::vector<std::unique_ptr<Entry>>& list_;
    const std::wstring* lastName_ = nullptr;
    const Entry* last_ = nullptr;
};

}  // namespace

// Resolves the names into pointers to table entries, null where the table has no such name, then
// lists what can be drawn. Layer visibility is settled here, so a layer hidden later does not
// change modelSpace_ by itself.
void CDxfDrawing::Link()
{
    NameLinker<CDxfLayer> layerOf(layers_);
    NameLinker<CDxfLineType> lineTypeOf(lineTypes_);
    NameLinker<CDxfTextStyle> styleOf(textStyles_);
    modelSpace_.clear();
    modelSpace_.reserve(entities_.size());
    for (const auto& e : entities_) {
        e->layer = layerOf(e->layerName);
        e->lineType = lineTypeOf(e->lineTypeName);
        e->textStyle = styleOf(e->textStyleName);
        // An entity whose layer is not found counts as visible.
        if (e->inBlock || (e->layer && e->layer->IsHidden())) continue;
        Placed placed{e.get(), {}, false};
        // False, as for a polyline without vertices, leaves the extent unused: Draw then hands the
        // entity to the painter whatever the view shows, and GetExtents ignores it.
        placed.measured = e->Measure(placed.extent);
        modelSpace_.push_back(placed);
    }
}

void CDxfDrawing::Draw(DC& dc) const
{
    // The diagnostic text never changes, so it is written once per run rather than
    // on every redraw: each write is a synced file replacement, which costs more
    // than a redraw may take (10 to 13 ms a rewrite, against 16 ms for a whole redraw).
    static std::atomic<bool> drawNoted{false};
    if (!drawNoted.exchange(true)) WriteDiagnostic(L"Debug_Draw.txt", L"Draw-------------------------------\r\n");
    if (!view_) return;
    // The world box the client rectangle shows, rotation included.
    const RECT c = view_->GetClientRect();
    double minN = 0, maxN = 0, minE = 0, maxE = 0;
    const int xs[2] = {c.left, c.right}, ys[2] = {c.top, c.bottom};
    bool firstCorner = true;
    for (int x : xs) {
        for (int y : ys) {
            double n = 0, e = 0;
            // A rotated view turns the client rectangle into a slanted one, so all four corners
            // are needed for its box. The first corner seeds the limits, since starting from 0
            // would stretch the box to the origin.
            view_->ScreenToWorld(x, y, n, e);
            if (firstCorner) {
                minN = maxN = n;
                minE = maxE = e;
                firstCorner = false;
            } else {
                minN = std::min(minN, n), maxN = std::max(maxN, n);
                minE = std::min(minE, e), maxE = std::max(maxE, e);
            }
        }
    }
    const double margin = 2 * view_->GetScale();
    minN -= margin, maxN += margin, minE -= margin, maxE += margin;
    // When the transform gives infinity or NaN the box cannot rule anything out, so every listed
    // entity is drawn instead of being wrongly skipped.
    const bool boxUsable = std::isfinite(minN) && std::isfinite(maxN) && std::isfinite(minE) && std::isfinite(maxE);
    DxfPainter painter(dc, *view_);
    for (const Placed& p : modelSpace_) {
        // Skips an entity when its box lies wholly beyond one side; touching the edge still draws
        // it. With minN = 100, a box reaching north 99 is skipped, while one reaching 100 passes
        // this side.
        if (p.measured && boxUsable &&
            (p.extent.maxNorth < minN || p.extent.minNorth > maxN || p.extent.maxEast < minE ||
             p.extent.minEast > maxE))
            continue;
        p.entity->Draw(painter);
    }
}

// The outputs stay untouched on false, so callers must test the answer.
bool CDxfDrawing::GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    DxfExtentUnion all;
    for (const Placed& p : modelSpace_)
        if (p.measured) all.Add(p.extent);
    if (!all.any) return false;
    minNorth = all.box.minNorth, maxNorth = all.box.maxNorth, minEast = all.box.minEast, maxEast = all.box.maxEast;
    return true;
}
