// The compass rose: a coloured disc with two rings, the four cardinal letters,
// major and minor ticks, and a red kite-shaped needle with a shaded edge and a
// black pivot. The dial turns clockwise by the rotation; the needle by the
// rotation + 180 degrees plus a value term. This class draws; the control window
// around it stores nothing more and calls Paint from its paint handler.
#pragma once

#include "platform/gdi/DC.h"

#include <array>
#include <string>

class CompassRose {
public:
    // letters: the cardinal texts for 0, 90, 180 and 270 degrees on the screen (E, S, W, N).
    explicit CompassRose(std::array<std::wstring, 4> letters = {L"E", L"S", L"W", L"N"});
    ~CompassRose();
    CompassRose(const CompassRose&) = delete;
    CompassRose& operator=(const CompassRose&) = delete;

    void SetRotation(int degrees) { rotation_ = degrees; }
    int Rotation() const { return rotation_; }
    // The control invalidates itself after this; the next paint shows both values.
    void SetValue(double value) { value_ = value; }
    double Value() const { return value_; }

    // The whole control into `target`, whose client area is `client`, through an off-screen buffer.
    void Paint(DC& target, const RECT& client);
    void DrawDial(DC& dc, const RECT& client);
    void DrawNeedle(DC& dc);

    // Screen angles in degrees (0 right, clockwise).
    double MajorTickAngle(int i) const;
    double MinorTickAngle(int i, int j) const;
    double NeedleAngle() const;

    // Geometry of the last dial drawn.
    POINT Centre() const { return POINT{cx_, cy_}; }
    int Diameter() const { return diameter_; }
    int TickUnit() const { return tickUnit_; }
    // A point at screen angle t (degrees) and radius r from the centre, rounded half up.
    POINT PointAt(double degrees, double radius) const;

    static constexpr COLORREF kBackground = RGB(102, 255, 255);
    static constexpr COLORREF kNeedleFill = RGB(255, 0, 0);
    static constexpr COLORREF kNeedleHighlight = RGB(233, 87, 50);

private:
    void EnsureBackground(DC& target, int width, int height);
    void ReleaseBackground();

    std::array<std::wstring, 4> letters_;
    int cx_ = 0, cy_ = 0, diameter_ = 0, tickUnit_ = 0;
    double maximum_ = 360.0, minimum_ = 0.0;
    int majorCount_ = 4, minorCount_ = 3;
    double value_ = 0.0;
    int rotation_ = 0;
    COLORREF needleShadow_;
    HDC background_ = 0;
    HBITMAP backgroundBitmap_ = 0;
    HGDIOBJ replacedBitmap_ = 0;
    int backgroundWidth_ = 0, backgroundHeight_ = 0;
};
