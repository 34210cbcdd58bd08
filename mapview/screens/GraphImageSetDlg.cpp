/*
 * Keeps the caller's background list down to at most one georeference file and shows what could be
 * read from it. Opening the dialog and choosing a file both end in ShowPath, which rebuilds the
 * list entry, the texts and the status together. DoDataExchange then carries the texts to the
 * controls.
 */
#include "mapview/screens/GraphImageSetDlg.h"

#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/raster/RasterBackground.h"
#include "mapview/screens/MapDialogPlace.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
#include "shell/filedlg/FileDlg.h"

namespace {
constexpr UINT IDS_IMAGE_VALID = 7120, IDS_IMAGE_INVALID = 7121;
}

void CGraphImageSetDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kPath, path_);
    DDX_Text(dx, kPixelSize, pixelSize_);
    DDX_Text(dx, kXRange, xRange_);
    DDX_Text(dx, kYRange, yRange_);
    DDX_Text(dx, kStatus, status_);
}

BOOL CGraphImageSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceOverTheMap(*this);
    // The conditional expression yields a temporary copy of the path. ShowPath needs that, because
    // it clears the list before it reads its argument; a reference into the list would be left
    // dangling.
    ShowPath(list_.items.empty() ? std::wstring() : list_.items.front().path);
    return TRUE;
}

BOOL CGraphImageSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kChooseFile) {
        ChooseFile();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CGraphImageSetDlg::ChooseFile()
{
    CFileDlg dialog(this);
    dialog.AddFilter(L"*.gcp");
    dialog.SetShowAllFiles(false);
    dialog.SetSaveMode(false);
    dialog.SetDefaultExt(L".gcp");
    // Cancelling the chooser clears the choice; the dialog's own Cancel undoes it.
    ShowPath(dialog.DoModal() == IDOK ? dialog.GetPathName() : std::wstring());
}

void CGraphImageSetDlg::ShowPath(const std::wstring& path)
{
    list_.items.clear();
    path_.clear(), pixelSize_.clear(), xRange_.clear(), yRange_.clear();
    if (!path.empty()) {
        BackgroundFileItem item;
        item.enabled = 1;
        item.path = path;
        FormatFileSize(item);
        path_ = item.path;
        CRasterImage image;
        if (image.ReadGeoref(path) && image.IsLoaded()) {
            int w = 0, h = 0;
            image.GetImageSize(w, h);
            const RasterExtent e = image.GetExtent();
            pixelSize_ = FormatW(L"%dx%d", w, h);
            xRange_ = FormatW(L"%.6f-%.6f", e.minX, e.maxX);
            yRange_ = FormatW(L"%.6f-%.6f", e.minY, e.maxY);
        }
        // The range texts double as the sign of a readable image. A file that gave none stays
        // listed, so its path is still shown, but is switched off.
        if (xRange_.empty() || yRange_.empty()) item.enabled = 0;
        list_.items.push_back(std::move(item));
    }
    status_ = LoadStringW(!xRange_.empty() && !yRange_.empty() ? IDS_IMAGE_VALID : IDS_IMAGE_INVALID);
    // ShowPath is public and may run before the window exists; OnInitDialog calls it again once
    // there are controls to fill.
    if (GetSafeHwnd()) UpdateData(FALSE);
}
