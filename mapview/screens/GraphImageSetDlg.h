// The raster background's settings: choose the georeference file and see the
// image's size, its ranges and whether it can be drawn.
#pragma once

#include <string>

#include "mapview/engine/BackgroundFiles.h"
#include "platform/ui/Dialog.h"

class CGraphImageSetDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 368;
    static constexpr int kPath = 1337, kPixelSize = 1117, kXRange = 1362, kYRange = 1363, kStatus = 1365;
    static constexpr int kChooseFile = 1360;

    CGraphImageSetDlg(BackgroundFileList& list, CWnd* parent = nullptr) : CDialog(kTemplate, parent), list_(list) {}
    BOOL OnInitDialog() override;
    // Shows a georeference file (empty: none) and makes it the list's only entry.
    void ShowPath(const std::wstring& path);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ChooseFile();

    BackgroundFileList& list_;
    std::wstring path_, pixelSize_, xRange_, yRange_, status_;
};
