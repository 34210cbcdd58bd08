#include "mapview/dxf/DxfDrawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "mapview/MapMessages.h"
#include "mapview/dxf/DxfPainter.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/core/MessageQueue.h"
#include "shell/helpers/AppendTextFile.h"

namespace {

constexpr UINT IDS_DXF_CANNOT_OPEN = 7100;
constexpr UINT IDS_DXF_BINARY = 7101;
constexpr UINT IDS_DXF_TOO_LARGE = 7102;
constexpr UINT IDS_DXF_TRUNCATED = 7103;
constexpr UINT IDS_DXF_BAD_NUMBERS = 7104;
constexpr UINT IDS_DXF_BAD_CODES = 7105;

void WriteDiagnostic(const wchar_t* name, const wchar_t* text)
{
    std::wstring path = name;
    AppendTextFile(path, text, true);
}

std::wstring TrimTrailingBlanks(std::wstring s)
{
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r' || s.back() == L'\n'))
        s.pop_back();
    return s;
}

void SendProgress(HWND window, int percent)
{
    if (window) SendMessage(window, UM_LOADPROGRESS, static_cast<WPARAM>(percent), 0);
}

}  // namespace

CDxfDrawing::~CDxfDrawing() { Clear(); }

void CDxfDrawing::Clear()
{
    pairs_.Clear();
    entities_.clear();
    modelSpace_.clear();
    position_ = 0;
    section_ = kNone;
}

std::wstring CDxfDrawing::Problem() const
{
    if (problemId_ == 0) return std::wstring();
    return FormatW(LoadStringW(problemId_).c_str(), problemName_.c_str(), static_cast<int>(badNumbers_),
                   static_cast<int>(firstBadNumberLine_));
}

bool CDxfDrawing::Read(const std::wstring& rawPath, HWND progressWindow)
{
    problemId_ = 0;
    problemName_.clear();
    const std::wstring path = TrimTrailingBlanks(rawPath);
    if (path.empty()) return false;
    WriteDiagnostic(L"Debug_Entity.txt", L"Read Entity...\r\n\r\n");
    WriteDiagnostic(L"Debug_ReadDxf.txt", L"Read DXF...\r\n\r\n");
    WriteDiagnostic(L"Debug_ReadTable.txt", L"Read Table...\r\n\r\n");
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxFileBytes)) {
        problemId_ = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? IDS_DXF_TOO_LARGE : IDS_DXF_CANNOT_OPEN;
        problemName_ = path;
        return false;
    }
    const bool ok = ReadBytes(std::move(bytes), progressWindow);
    problemName_ = path;
    return ok;
}

bool CDxfDrawing::ReadBytes(std::string bytes, HWND progressWindow)
{
    Clear();
    problemId_ = 0;
    badNumbers_ = firstBadNumberLine_ = 0;
    sawEof_ = openSection_ = false;
    static constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
    if (std::string_view(bytes).substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        problemId_ = IDS_DXF_BINARY;
        return false;
    }
    try {
        SendProgress(progressWindow, 0);
        pairs_.Build(std::move(bytes), [&](int percent) {
            if (percent > 0) SendProgress(progressWindow, percent);
        });
        SendProgress(progressWindow, 100);
        Walk();
        Link();
    } catch (const std::bad_alloc&) {
        Clear();
        problemId_ = IDS_DXF_TOO_LARGE;
        return false;
    }
    Report();
    // The pairs and bytes are needed only while reading.
    pairs_.Clear();
    return true;
}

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
    }
}

size_t CDxfDrawing::RecordEnd(size_t from) const
{
    size_t i = from;
    while (i < pairs_.size() && pairs_.Code(i) != 0) ++i;
    return i;
}

void CDxfDrawing::NoteNumbers(const DxfGroups& g)
{
    if (g.badNumbers == 0) return;
    if (badNumbers_ == 0) firstBadNumberLine_ = g.firstBadLine;
    badNumbers_ += g.badNumbers;
}

void CDxfDrawing::Walk()
{
    position_ = 0;
    const size_t n = pairs_.size();
    // Every record starts with a code-0 pair; the walk visits each of them once, so
    // unknown sections, tables and entities are passed over without ending anything.
    while (position_ < n) {
        if (pairs_.Code(position_) != 0) {
            ++position_;
            continue;
        }
        if (pairs_.ValueIs(position_, "EOF")) {
            sawEof_ = true;
            position_ = n;
            break;
        }
        if (!pairs_.ValueIs(position_, "SECTION")) {
            ++position_;
            continue;
        }
        ++position_;
        section_ = kOther;
        if (position_ < n) {
            const size_t at = position_++;
            if (pairs_.ValueIs(at, "HEADER")) section_ = kHeader;
            else if (pairs_.ValueIs(at, "TABLES")) section_ = kTables;
            else if (pairs_.ValueIs(at, "BLOCKS")) section_ = kBlocks;
            else if (pairs_.ValueIs(at, "ENTITIES")) section_ = kEntities;
        }
        openSection_ = true;
        switch (section_) {
        case kTables:
            while (position_ < n && section_ == kTables) {
                const size_t i = position_;
                if (pairs_.Code(i) != 0) {
                    ++position_;
                } else if (pairs_.ValueIs(i, "TABLE")) {
                    position_ = i + 1;
                    int table = kOtherTable;
                    if (position_ < n) {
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
            while (position_ < n) {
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
        if (section_ == kNone) openSection_ = false;
    }
}

void CDxfDrawing::ReadTable(int table)
{
    const size_t n = pairs_.size();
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
    while (position_ < n) {
        const size_t i = position_;
        if (pairs_.ValueIs(i, "ENDTAB")) {
            ++position_;
            return;
        }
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

void CDxfDrawing::ReadBlocksSection()
{
    const size_t n = pairs_.size();
    while (position_ < n) {
        const size_t i = position_;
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

std::unique_ptr<CDxfEntity> CDxfDrawing::MakeEntity(size_t at) const
{
    if (pairs_.ValueIs(at, "LINE")) return std::make_unique<CDxfLine>();
    if (pairs_.ValueIs(at, "POINT")) return std::make_unique<CDxfPoint>();
    if (pairs_.ValueIs(at, "CIRCLE")) return std::make_unique<CDxfCircle>();
    if (pairs_.ValueIs(at, "ELLIPSE")) return std::make_unique<CDxfEllipse>();
    if (pairs_.ValueIs(at, "TEXT")) return std::make_unique<CDxfText>();
    if (pairs_.ValueIs(at, "ARC")) return std::make_unique<CDxfArc>();
    if (pairs_.ValueIs(at, "SOLID")) return std::make_unique<CDxfSolid>();
    if (pairs_.ValueIs(at, "INSERT")) return std::make_unique<CDxfInsert>();
    if (pairs_.ValueIs(at, "POLYLINE")) return std::make_unique<CDxfPolyline>();
    if (pairs_.ValueIs(at, "DIMENSION")) return std::make_unique<CDxfDimension>();
    return nullptr;
}

void CDxfDrawing::ReadPolylineVertices(CDxfPolyline& polyline)
{
    const size_t n = pairs_.size();
    while (position_ < n && pairs_.Code(position_) == 0 && pairs_.ValueIs(position_, "VERTEX")) {
        const size_t begin = position_ + 1, end = RecordEnd(begin);
        DxfGroups groups(pairs_, begin, end, names_);
        polyline.vertices.emplace_back();
        polyline.vertices.back().Read(groups);
        NoteNumbers(groups);
        position_ = end;
    }
    polyline.vertices.shrink_to_fit();
}

void CDxfDrawing::ReadEntities(bool inBlock)
{
    const size_t n = pairs_.size();
    while (position_ < n) {
        const size_t i = position_;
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
        std::unique_ptr<CDxfEntity> entity = MakeEntity(i);
        const size_t begin = i + 1, end = RecordEnd(begin);
        position_ = end;
        if (!entity) continue;  // SEQEND, ENDBLK out of place, and entity types this map does not draw
        DxfGroups groups(pairs_, begin, end, names_);
        entity->view = view_;
        entity->inBlock = inBlock;
        entity->Read(groups, names_);
        NoteNumbers(groups);
        if (auto* polyline = dynamic_cast<CDxfPolyline*>(entity.get())) ReadPolylineVertices(*polyline);
        entities_.push_back(std::move(entity));
    }
}

void CDxfDrawing::Link()
{
    // Names match exactly, letter case included; the first entry of a name wins.
    auto first = [](const auto& list, const std::wstring* name) -> decltype(list.front().get()) {
        if (!name || name->empty()) return nullptr;
        for (const auto& entry : list)
            if (entry->name == *name) return entry.get();
        return nullptr;
    };
    std::unordered_map<const std::wstring*, const CDxfLayer*> layerOf;
    std::unordered_map<const std::wstring*, const CDxfLineType*> lineTypeOf;
    std::unordered_map<const std::wstring*, const CDxfTextStyle*> styleOf;
    modelSpace_.clear();
    for (const auto& e : entities_) {
        auto [l, newLayer] = layerOf.try_emplace(e->layerName, nullptr);
        if (newLayer) l->second = first(layers_, e->layerName);
        e->layer = l->second;
        auto [t, newType] = lineTypeOf.try_emplace(e->lineTypeName, nullptr);
        if (newType) t->second = first(lineTypes_, e->lineTypeName);
        e->lineType = t->second;
        auto [s, newStyle] = styleOf.try_emplace(e->textStyleName, nullptr);
        if (newStyle) s->second = first(textStyles_, e->textStyleName);
        e->textStyle = s->second;
        if (e->inBlock || (e->layer && e->layer->IsHidden())) continue;
        Placed placed{e.get(), {}, false};
        placed.measured = e->Measure(placed.extent);
        modelSpace_.push_back(placed);
    }
    modelSpace_.shrink_to_fit();
}

void CDxfDrawing::Draw(DC& dc) const
{
    // The diagnostic text never changes, so it is written once per run rather than
    // on every redraw (each write is a synced file replacement).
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
    const bool boxUsable = std::isfinite(minN) && std::isfinite(maxN) && std::isfinite(minE) && std::isfinite(maxE);
    DxfPainter painter(dc, *view_);
    for (const Placed& p : modelSpace_) {
        if (p.measured && boxUsable &&
            (p.extent.maxNorth < minN || p.extent.minNorth > maxN || p.extent.maxEast < minE ||
             p.extent.minEast > maxE))
            continue;
        p.entity->Draw(painter);
    }
}

bool CDxfDrawing::GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    bool any = false;
    DxfExtent total;
    for (const Placed& p : modelSpace_) {
        if (!p.measured) continue;
        if (!any) total = p.extent;
        else total.Widen(p.extent);
        any = true;
    }
    if (!any) return false;
    minNorth = total.minNorth;
    maxNorth = total.maxNorth;
    minEast = total.minEast;
    maxEast = total.maxEast;
    return true;
}
