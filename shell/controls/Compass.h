// CCompass: the compass rose as a static control. The tool that embeds it sets
// the rotation and the needle value to the heading; painting goes through an
// off-screen buffer, so the background is never erased on its own.
#pragma once

#include "platform/ui/Static.h"
#include "shell/drawing/CompassRose.h"

class CCompass : public CStatic {
public:
    CCompass();

    // Stored only; shown at the next paint.
    void SetRotation(int degrees) { rose_.SetRotation(degrees); }
    // Stores the value and asks for a paint, which shows both values.
    void SetValue(double value);

    const CompassRose& Rose() const { return rose_; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }

private:
    CompassRose rose_;
};
