// Two small windows that show how repeated measurements of one point scatter:
// the plane graph puts each epoch's north/east offset as a cross inside two
// range circles, the height graph draws the height offsets as a trace over the
// epoch index. They only draw; the owner computes the offsets.
#pragma once

#include "platform/ui/Wnd.h"

#include <vector>

class CPrecisionGraph_Plane : public CWnd {
public:
    // A visible child with a client edge; the plot is the square on the window's left.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetMargin(int margin) { m_nMargin = margin; }

    void AddPoint(double north, double east);
    // The outer circle stands for the scale in metres: twice the mean distance when
    // a few far epochs would otherwise squeeze the rest into the centre.
    void ComputeRange();
    void Reset();

    double Scale() const { return m_dScale; }
    POINT Centre() const { return POINT{m_nCx, m_nCy}; }
    RECT Plot() const { return RECT{m_nLeft, m_nTop, m_nRight, m_nBottom}; }
    const std::vector<POINT>& ScreenPoints() const { return m_points; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }

private:
    void SetGeometry();

    int m_nMargin = 0;
    int m_nCx = 0, m_nCy = 0;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    double m_dScale = 1.0;
    struct Sample {
        double north, east, unused;
    };
    std::vector<Sample> m_samples;
    std::vector<POINT> m_points;
};

class CPrecisionGraph_Height : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void AddValue(double value);
    // The vertical span is never less than one metre, from the lowest sample up.
    void ComputeRange();
    void Reset();

    double Scale() const { return m_dScale; }
    double Base() const { return m_dBase; }
    int Step() const { return m_nStep; }
    RECT Plot() const { return RECT{m_nLeft, m_nTop, m_nRight, m_nBottom}; }
    const std::vector<POINT>& ScreenPoints() const { return m_points; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }

private:
    int m_nMargin = 6;
    int m_nOriginX = 0, m_nOriginY = 0;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    double m_dScale = 1.0;
    double m_dBase = 0.0;
    int m_nStep = 0;
    std::vector<double> m_samples;
    std::vector<POINT> m_points;
};
