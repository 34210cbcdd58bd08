#include "mapview/view/GraphPar.h"

#include <cmath>

#include "platform/base/SafeWrite.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParamFile.h"

namespace {

constexpr double kDegToRad = 0.01745329251994278;
constexpr double kScreenLimit = 1e9;

// Truncation toward zero of a value kept inside the int range (NaN to the bound).
int ToScreen(double v)
{
    if (!(v < kScreenLimit)) return static_cast<int>(kScreenLimit);
    if (!(v > -kScreenLimit)) return static_cast<int>(-kScreenLimit);
    return static_cast<int>(v);
}

bool Changed(double a, double b) { return std::fabs(a - b) > 0.0001; }

constexpr UINT kStrSettingsNotSaved = 8450;

// What each number of the file may be: what the entries take for a coordinate,
// a height and an angle, and for the scale a usable one of at most the longest
// distance (metres per pixel). A value outside (1e308, NaN) is read as absent,
// and its row stays in the file as it is.
const ValueRange& North() { return RangeOf(Quantity::kGridCoordinate); }
const ValueRange& Height() { return RangeOf(Quantity::kHeight); }
const ValueRange& Angle() { return RangeOf(Quantity::kAngle); }
ValueRange Scale()
{
    ValueRange r = RangeOf(Quantity::kDistance);
    r.low = GraphPar::kMinScale;
    return r;
}

}  // namespace

GraphPar::GraphPar() { snapshot_ = Current(); }

bool GraphPar::UsableScale(double scale) { return std::isfinite(scale) && scale >= kMinScale; }

GraphPar::Persistent GraphPar::Current() const
{
    return Persistent{start_, scale_, client_, back_, rotateUse_, rotateAngle_, rotateCor_};
}

void GraphPar::SetBackColor(COLORREF color)
{
    back_ = color;
    Save();
}

bool GraphPar::PtInClient(int X, int Y) const
{
    return X >= client_.left && X < client_.right && Y >= client_.top && Y < client_.bottom;
}

GraphPoint GraphPar::Rotate(const GraphPoint& p, bool inverse) const
{
    if (!rotateUse_) return p;
    double a = rotateAngle_ * kDegToRad;
    if (inverse) a = -a;
    const double c = std::cos(a), s = std::sin(a);
    const double dx = p.dCoorx - rotateCor_.dCoorx, dy = p.dCoory - rotateCor_.dCoory;
    return GraphPoint{rotateCor_.dCoorx + dx * c - dy * s, rotateCor_.dCoory + dy * c + dx * s, p.dCoorh};
}

void GraphPar::WorldToScreen(double x, double y, int& X, int& Y) const
{
    if (!(scale_ >= kMinScale)) {
        X = 0;
        Y = 0;
        return;
    }
    if (rotateUse_) {
        const GraphPoint r = Rotate(GraphPoint{x, y, 0}, false);
        x = r.dCoorx;
        y = r.dCoory;
    }
    X = ToScreen((y - start_.dCoory) / scale_ + client_.left + 0.5);
    Y = ToScreen(client_.bottom - (x - start_.dCoorx) / scale_ + 0.5);
}

void GraphPar::WorldToScreenPt(const GraphPoint& p, POINT& out) const
{
    int X = 0, Y = 0;
    WorldToScreen(p.dCoorx, p.dCoory, X, Y);
    out.x = X;
    out.y = Y;
}

void GraphPar::ScreenToWorld(int X, int Y, double& x, double& y) const
{
    x = double(client_.bottom - Y) * scale_ + start_.dCoorx;
    y = double(X - client_.left) * scale_ + start_.dCoory;
    if (rotateUse_) {
        const GraphPoint r = Rotate(GraphPoint{x, y, 0}, true);
        x = r.dCoorx;
        y = r.dCoory;
    }
}

void GraphPar::ScreenToWorldPt(int X, int Y, GraphPoint& out) const
{
    ScreenToWorld(X, Y, out.dCoorx, out.dCoory);
    out.dCoorh = 0;
}

int GraphPar::LengthToPixels(double length) const
{
    if (!(scale_ >= kMinScale)) return 0;
    return ToScreen(length / scale_ + 0.5);
}

bool GraphPar::Save()
{
    if (path_.empty()) return false;
    const SettingsSave saved = SaveSettingsFile(path_, [this](CParamFile& file) {
        file.WriteDouble(L"GraphPar.StartCor.dCoorx", start_.dCoorx, North());
        file.WriteDouble(L"GraphPar.StartCor.dCoory", start_.dCoory, North());
        file.WriteDouble(L"GraphPar.StartCor.dCoorh", start_.dCoorh, Height());
        file.WriteInt(L"GraphPar.bAutoCenter", autoCenter_);
        file.WriteDouble(L"GraphPar.dScale", scale_, Scale());
        file.WriteInt(L"GraphPar.bRotateUse", rotateUse_);
        file.WriteDouble(L"GraphPar.RotateCor.dCoorx", rotateCor_.dCoorx, North());
        file.WriteDouble(L"GraphPar.RotateCor.dCoory", rotateCor_.dCoory, North());
        file.WriteDouble(L"GraphPar.RotateCor.dCoorh", rotateCor_.dCoorh, Height());
        file.WriteDouble(L"GraphPar.dRotateAngle", rotateAngle_, Angle());
        file.WriteInt(L"GraphPar.clrBackGround", static_cast<int32_t>(back_));
    });
    if (saved.ok) {
        failureSaid_ = false;
        return true;
    }
    // Every pan and zoom saves: a card that stays full is said once, until a save
    // succeeds again; the copy beside the file follows every change meanwhile,
    // and is said again when it had to move to a new one.
    if (!failureSaid_ || saved.copy != copySaid_) {
        failureSaid_ = true;
        copySaid_ = saved.copy;
        MessageBoxW(0,
                    KeptBesideText(FormatW(LoadStringOr(kStrSettingsNotSaved, L"The map settings could not be saved:\r\n%s").c_str(),
                                           MessageOnLines(saved.reason).c_str()),
                                   saved.copy),
                    L"Warning", MB_OK | MB_ICONWARNING);
    }
    return false;
}

bool GraphPar::Load()
{
    if (path_.empty()) return false;
    CParamFile file;
    if (!file.Load(path_)) return false;
    file.ReadDouble(L"GraphPar.StartCor.dCoorx", start_.dCoorx, North());
    file.ReadDouble(L"GraphPar.StartCor.dCoory", start_.dCoory, North());
    file.ReadDouble(L"GraphPar.StartCor.dCoorh", start_.dCoorh, Height());
    file.ReadInt(L"GraphPar.bAutoCenter", autoCenter_);
    // A scale that would make the transform unusable is kept out, as if absent.
    file.ReadDouble(L"GraphPar.dScale", scale_, Scale());
    int32_t color = 0;
    if (file.ReadInt(L"GraphPar.clrBackGround", color)) back_ = static_cast<COLORREF>(color) & 0xFFFFFFu;
    file.ReadInt(L"GraphPar.bRotateUse", rotateUse_);
    file.ReadDouble(L"GraphPar.RotateCor.dCoorx", rotateCor_.dCoorx, North());
    file.ReadDouble(L"GraphPar.RotateCor.dCoory", rotateCor_.dCoory, North());
    file.ReadDouble(L"GraphPar.RotateCor.dCoorh", rotateCor_.dCoorh, Height());
    file.ReadDouble(L"GraphPar.dRotateAngle", rotateAngle_, Angle());
    return true;
}

bool GraphPar::SaveIfChanged()
{
    const Persistent& s = snapshot_;
    const bool changed = Changed(start_.dCoorx, s.start.dCoorx) || Changed(start_.dCoory, s.start.dCoory) ||
                         Changed(start_.dCoorh, s.start.dCoorh) || Changed(scale_, s.scale) || back_ != s.back ||
                         rotateUse_ != s.rotateUse || Changed(rotateCor_.dCoorx, s.rotateCor.dCoorx) ||
                         Changed(rotateCor_.dCoory, s.rotateCor.dCoory) || Changed(rotateAngle_, s.rotateAngle);
    if (!changed || !Save()) return false;  // a failed save is tried again next time
    snapshot_ = Current();
    return true;
}
