#include "geodesy/StereoProjection.h"

#include <proj.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

// The PROJ object is built once per parameter set and kept: building it is
// far dearer than projecting a point, and the fix road projects every fix
// with the same parameters.
struct CStereoProjection::Cache {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    int variant = -1;
    StereoParams params;
    bool valid = false;

    Cache() : ctx(proj_context_create()) {}
    ~Cache() {
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
};

CStereoProjection::CStereoProjection() = default;
CStereoProjection::CStereoProjection(const CStereoProjection&) {}
CStereoProjection& CStereoProjection::operator=(const CStereoProjection&) { return *this; }
CStereoProjection::~CStereoProjection() = default;

bool CStereoProjection::Prepare(int variant, const StereoParams& p) const {
    if (!m_cache) m_cache = std::make_unique<Cache>();
    Cache& c = *m_cache;
    if (c.pj && c.variant == variant && c.params == p) return c.valid;
    if (c.pj) {
        proj_destroy(c.pj);
        c.pj = nullptr;
    }
    c.variant = variant;
    c.params = p;
    c.valid = false;
    if (!c.ctx) return false;
    if (!(p.a > 0) || !(p.invF > 1) || !(p.k0 > 0) || !std::isfinite(p.centralMeridian) ||
        !std::isfinite(p.originLat) || !std::isfinite(p.falseNorth) || !std::isfinite(p.falseEast))
        return false;
    // The eccentricity through the semi-minor axis, as the coordinate system defines it.
    const double b = p.a * (p.invF - 1.0) / p.invF;
    char text[512];
    const char* name = variant == 1 ? "sterea" : "stere";
    int n = std::snprintf(text, sizeof text,
                          "+proj=%s +a=%.17g +b=%.17g +lat_0=%.17gr +lon_0=%.17gr +k_0=%.17g +x_0=%.17g "
                          "+y_0=%.17g +units=m +no_defs",
                          name, p.a, b, p.originLat, p.centralMeridian, p.k0, p.falseNorth, p.falseEast);
    // A polar origin takes its true scale at the origin itself, so k0 applies there.
    if (variant != 1 && n > 0 && n < static_cast<int>(sizeof text) &&
        std::fabs(std::fabs(p.originLat) - M_PI / 2) < 1e-10)
        std::snprintf(text + n, sizeof text - n, " +lat_ts=%.17gr", p.originLat);
    std::string def(text);
    c.pj = proj_create(c.ctx, def.c_str());
    c.valid = c.pj != nullptr;
    return c.valid;
}

bool CStereoProjection::Forward(int variant, const StereoParams& p, double latRad, double lonRad,
                                double& first, double& second) const {
    first = second = std::numeric_limits<double>::quiet_NaN();
    if (!Prepare(variant, p)) return false;
    PJ_COORD in = proj_coord(lonRad, latRad, 0, 0);
    proj_errno_reset(m_cache->pj);
    PJ_COORD out = proj_trans(m_cache->pj, PJ_FWD, in);
    if (out.xy.x == HUGE_VAL || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) return false;
    first = out.xy.x;
    second = out.xy.y;
    return true;
}

bool CStereoProjection::Inverse(int variant, const StereoParams& p, double north, double east, double& lonRad,
                                double& latRad) const {
    lonRad = latRad = std::numeric_limits<double>::quiet_NaN();
    if (!Prepare(variant, p)) return false;
    PJ_COORD in = proj_coord(north, east, 0, 0);
    proj_errno_reset(m_cache->pj);
    PJ_COORD out = proj_trans(m_cache->pj, PJ_INV, in);
    if (out.lp.lam == HUGE_VAL || !std::isfinite(out.lp.lam) || !std::isfinite(out.lp.phi)) return false;
    lonRad = out.lp.lam;
    latRad = out.lp.phi;
    return true;
}
