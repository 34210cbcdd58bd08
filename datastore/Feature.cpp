/*
 * Decides which receiver epochs may enter a vertex, averages them, and measures the features built
 * from stored vertices. Epochs pass through AddEpoch until HasEnoughEpochs holds; AverageSolution
 * then gives one record, of the kind PutVertex stores in a feature. The buffer keeps its epochs
 * until Clear, so it must be emptied before the next vertex is gathered. Length and Area use north
 * and east alone; heights play no part.
 */
#include "datastore/Feature.h"

#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/Resources.h"

namespace {
// The oldest GPS week a valid fix can carry; earlier weeks mean the receiver has
// no GNSS time yet.
constexpr int32_t kFirstValidGpsWeek = 1486;
// Slack on both limits: with a PDOP limit of 3, a value of 3.00005 passes and 3.001 is refused.
constexpr double kLimitTolerance = 0.0001;

}  // namespace

// The first test that fails sets the message, so a record failing several reports one. A condition
// other than 0 or 1 asks nothing of the solution type, but both limits still apply.
bool CheckRecordCondition(const SolutionRecord& record, const RecordPar& settings, std::wstring& message) {
    message.clear();
    if (settings.nRecordCondition == 0 && record.solutionType < 2) {
        message = LoadStringOr(kStrNot3D, L"Not 3D");
        return false;
    }
    if (settings.nRecordCondition == 1 && record.solutionType < 4) {
        message = LoadStringOr(kStrNotDif3D, L"Not Dif 3D");
        return false;
    }
    if (static_cast<double>(record.residualSigma) - settings.dMaxStandardDeviationOfResiduals > kLimitTolerance) {
        message = LoadStringOr(kStrStdTooBig, L"STD Too Big");
        return false;
    }
    if (record.pdop - settings.dMaxPDOP > kLimitTolerance) {
        message = LoadStringOr(kStrPdopTooBig, L"PDOP Too Big");
        return false;
    }
    return true;
}

const RecordPar& EpochBuffer::Settings() const {
    static const RecordPar defaults{};
    return settings_ ? *settings_ : defaults;
}

int EpochBuffer::RequiredEpochs() const {
    const RecordPar& s = Settings();
    return s.nRecordForm == 1 ? s.nSmoothTimes : 1;
}

bool EpochBuffer::AddEpoch(const SolutionRecord& record, bool check) {
    // An empty buffer skips this test, so a first epoch can enter even with nSmoothTimes at 0.
    if (!epochs_.empty() && GetSize() >= RequiredEpochs()) return false;
    if (check) {
        std::wstring message;
        if (!CheckRecordCondition(record, Settings(), message)) return false;
    }
    // Applies even when the caller asked for no check.
    if (record.gpsWeek < kFirstValidGpsWeek) return false;
    // An epoch must carry the point index of the last one held, so that epochs of two vertices are
    // not averaged together.
    if (epochs_.empty() || PointIndexOf(epochs_.back()) == PointIndexOf(record)) {
        epochs_.push_back(record);
        return true;
    }
    return false;
}

int EpochBuffer::Add(const SolutionRecord& record) {
    epochs_.push_back(record);
    return GetSize() - 1;
}

void EpochBuffer::SetAt(int index, const SolutionRecord& record) {
    if (index < 0) return;
    // Writing past the end fills the places between with default records, which count in GetSize
    // and in the means.
    if (static_cast<size_t>(index) >= epochs_.size()) epochs_.resize(static_cast<size_t>(index) + 1);
    epochs_[static_cast<size_t>(index)] = record;
}

bool EpochBuffer::HasEnoughEpochs() const {
    // Needed when nSmoothTimes is 0: the size test alone would call an empty buffer enough.
    if (epochs_.empty()) return false;
    return GetSize() >= RequiredEpochs();
}

bool EpochBuffer::AverageSolution(SolutionRecord& out) const {
    if (epochs_.empty()) return false;
    // What is not averaged below, such as the point index, PDOP and solution type, stays that of
    // the first epoch.
    out = epochs_.front();
    if (epochs_.size() < 2) return true;
    double lat = 0, lon = 0, h = 0, n = 0, e = 0, u = 0, sigma = 0;
    for (const auto& r : epochs_) {
        lat += r.latitude;
        lon += r.longitude;
        h += r.height;
        n += r.north;
        e += r.east;
        u += r.up;
        sigma += static_cast<double>(r.residualSigma);
    }
    const double count = static_cast<double>(epochs_.size());
    out.latitude = lat / count;
    out.longitude = lon / count;
    out.height = h / count;
    out.north = n / count;
    out.east = e / count;
    out.up = u / count;
    out.residualSigma = static_cast<float>(sigma / count);
    return true;
}

bool EpochBuffer::MeanPdop(double& out) const {
    if (epochs_.empty()) return false;
    double sum = 0;
    for (const auto& r : epochs_) sum += r.pdop;
    out = sum / static_cast<double>(epochs_.size());
    return true;
}

bool EpochBuffer::MeanStd(double& out) const {
    if (epochs_.empty()) return false;
    double sum = 0;
    for (const auto& r : epochs_) sum += static_cast<double>(r.residualSigma);
    out = sum / static_cast<double>(epochs_.size());
    return true;
}

bool CFeature::Length(double& out) const {
    out = 0.0;
    if (attributes.form == kFormPoint || vertices.size() < 2) return false;
    // A plain square root: hypot's care against overflow costs much on every
    // redraw and survey distances never come near it.
    auto distance = [](const StoredVertex& a, const StoredVertex& b) {
        const double dn = a.north - b.north, de = a.east - b.east;
        return std::sqrt(dn * dn + de * de);
    };
    double sum = 0.0;
    for (size_t i = 1; i < vertices.size(); ++i) sum += distance(vertices[i], vertices[i - 1]);
    // Corners (0,0), (3,0), (3,4) give 7 as a line and 12 as a surface. With two vertices the
    // closing side would count the same stretch twice.
    if (attributes.form == kFormSurface && vertices.size() >= 3) sum += distance(vertices.front(), vertices.back());
    out = sum;
    return true;
}

bool CFeature::Area(double& out) const {
    out = 0.0;
    const size_t n = vertices.size();
    if (attributes.form != kFormSurface || n < 3) return false;
    auto N = [this](size_t i) { return vertices[i].north; };
    auto E = [this](size_t i) { return vertices[i].east; };
    double s = 0.0;
    // Twice the signed area: each east times the difference of its neighbours' norths, the last
    // and first corners wrapping round below. For north, east (0,0), (0,10), (10,10), (10,0) the
    // loop adds 100 + 100, the wrapped terms 0, and half of 200 is 100. The sign depends on the
    // direction walked, hence the fabs.
    for (size_t i = 0; i + 2 < n; ++i) s += (N(i + 2) - N(i)) * E(i + 1);
    s += (N(0) - N(n - 2)) * E(n - 1);
    s += (N(1) - N(n - 1)) * E(0);
    out = std::fabs(s * 0.5);
    return true;
}

// Returns the place in the list, not the point index; the first match wins, and -1 means none.
int CFeature::FindEpoch(int32_t pointIndex) const {
    for (size_t i = 0; i < vertices.size(); ++i)
        if (PointIndexOf(vertices[i]) == pointIndex) return static_cast<int>(i);
    return -1;
}

bool CFeature::PutVertex(const SolutionRecord& record, bool append) {
    // Replacing in an empty feature simply adds the vertex.
    if (!append && !vertices.empty()) vertices.pop_back();
    // Only what the record file keeps is stored (see StoredVertex).
    vertices.push_back(StoredVertex(record));
    return true;
}

// The id is not part of the key, so features alike in form, name and remark share one.
std::wstring CFeature::GetKey() const {
    const wchar_t* word = L"UNKNOW";
    switch (attributes.form) {
        case kFormPoint: word = L"PT"; break;
        case kFormLine: word = L"LINE"; break;
        case kFormSurface: word = L"SURFACE"; break;
        default: break;
    }
    return FormatW(L"%s&%s&%s", word, attributes.name.Wide().c_str(), attributes.remark.Wide().c_str());
}

std::wstring SectionWordOfForm(int32_t form) {
    switch (form) {
        case kFormPoint: return L"[POINT]";
        case kFormLine: return L"[LINE]";
        case kFormSurface: return L"[SURFACE]";
        default: return L"UNKNOW";
    }
}
