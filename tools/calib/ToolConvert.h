// The coordinate conversion page (view 61): one WGS-84 point, typed or picked
// from the coordinate library, into the local system in the chosen form, with
// an engine of the page's own; the result stored in the library or appended
// to a coordinate file.
#pragma once

#include "geodesy/Geodesy.h"
#include "tools/ToolCalcPages.h"

class CToolConvert : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 194;
    static constexpr int kSourceKind = 1190;
    static constexpr int kSourceName = 1199;
    static constexpr int kSource[3] = {1192, 1117, 1193};
    static constexpr int kSourceLabels[3] = {1203, 1204, 1205};
    static constexpr int kTargetKind = 1191;
    static constexpr int kTargetName = 1196;
    static constexpr int kTarget[3] = {1194, 1195, 1137};
    static constexpr int kTargetLabels[3] = {1200, 1201, 1202};
    static constexpr int kFind = 1150;
    static constexpr int kConvert = 1198;
    static constexpr int kSave = 1094;
    static constexpr UINT kSaveMenu = 305;
    static constexpr UINT kSaveToLibrary = 32930;
    static constexpr UINT kSaveToFile = 32931;

    CToolConvert() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int Kind(int combo) const;
    void SetLabels();
    void Find();
    void Convert();
    void Save();
    // Reads the source; a bad text is refused at its field.
    bool ReadSource(int kind, double value[3]);

    CGeodesy m_engine;
};
