/*
 * Implements two satellite pages, a table and a sky plot, that receive solutions through
 * UM_SOLUTION. Each registers as the target in its initial update and asks its own cache whether
 * the satellites changed before a message makes it rebuild or redraw. The table keeps a copy of
 * the record, so it can refill when activated; the plot keeps none and takes the current solution
 * from the live source when it has to paint. Both pin the main window and fill white on erase.
 */
#include "receiver/pages/StateSatPages.h"

#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "receiver/pages/LiveSource.h"
#include "shell/helpers/LiveText.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kSkyLabels[4] = {1037, 1038, 1039, 1085};
constexpr UINT kSatelliteImages = 149;

// The page's place on the screen, (2, 143) with 477 x 444, in its parent's terms.
// The page is made while the main window may still be elsewhere, so it is placed
// again once the main window is pinned; a page already in place is left alone.
void PlaceOnScreen(CWnd& wnd)
{
    POINT at{2, 143};
    if (CWnd* parent = wnd.GetParent())
        parent->ScreenToClient(&at);
    // Both positions are compared in the parent's terms. Leaving early matters because the plot's
    // erase handler calls this each time.
    RECT now{};
    wnd.GetWindowRect(&now);
    if (CWnd* parent = wnd.GetParent())
        parent->ScreenToClient(&now);
    if (now.left == at.x && now.top == at.y && now.right - now.left == 477 && now.bottom - now.top == 444)
        return;
    wnd.SetWindowPos(nullptr, at.x, at.y, 477, 444, SWP_NOZORDER);
}

void PinAndFillWhite(CWnd& wnd, DC* dc)
{
    if (ILiveSource* source = LiveSource())
        source->PinMainWindow();
    RECT client{};
    wnd.GetClientRect(&client);
    if (dc)
        dc->FillSolidRect(&client, kWhite);
}
} // namespace

CStateSatInfo::~CStateSatInfo()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

void CStateSatInfo::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, m_list); }

void CStateSatInfo::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    if (ILiveSource* source = LiveSource())
        source->SetSolutionTarget(GetSafeHwnd());
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP);
    // Two 32-pixel pictures side by side: no code lock, code lock.
    if (HBITMAP bitmap = LoadResourceBitmap(kSatelliteImages)) {
        m_images = ImageList_Create(32, 32, 0, 2, 1);
        // The image list copies the pixels, so the bitmap can go right after.
        ImageList_AddMasked(m_images, bitmap, kWhite);
        DeleteObject(bitmap);
        m_list.SetImageList(m_images, LVSIL_SMALL);
    }
    // The order is tied to Rebuild, which writes ratio, elevation, azimuth and status to columns 1
    // to 4.
    const struct {
        UINT id;
        const wchar_t* english;
        int width;
    } columns[] = {{328, L"PRN", 100}, {329, L"SNR", 100}, {330, L"E", 100}, {331, L"A", 100}, {332, L"Status", 500}};
    for (int i = 0; i < 5; ++i)
        m_list.InsertColumn(i, LiveString(columns[i].id, columns[i].english), LVCFMT_LEFT, columns[i].width);
}

bool CStateSatInfo::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        if (wParam)
            m_record = *reinterpret_cast<const SolutionRecord*>(wParam);
        // With a null wParam the last record is used again; an invalid one leaves the table as it
        // was.
        if (m_record.valid)
            Rebuild();
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CStateSatInfo::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    if (activate)
        Rebuild();
}

void CStateSatInfo::Rebuild()
{
    // The cache ignores the signal-to-noise ratio, so a new ratio shows at the next change of
    // another value or of the count.
    if (!m_cache.Update(m_record))
        return;
    m_list.DeleteAllItems();
    m_list.SetRedraw(FALSE);
    int row = 0;
    for (const SatelliteRow& r : SatelliteTableRows(m_record)) {
        // Rows are counted up, not taken from r.slot, so skipped slots leave no gaps.
        const int item = m_list.InsertItem(row++, r.prn, r.image);
        m_list.SetItemText(item, 1, r.snr);
        m_list.SetItemText(item, 2, r.elevation);
        m_list.SetItemText(item, 3, r.azimuth);
        m_list.SetItemText(item, 4, r.status);
    }
    m_list.SetRedraw(TRUE);
}

BOOL CStateSatInfo::OnEraseBkgnd(DC* dc)
{
    PinAndFillWhite(*this, dc);
    return TRUE;
}

void CStateSatGraph::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < m_labels.size(); ++i) {
        DDX_Control(dx, kSkyLabels[i], m_labels[i]);
        DDX_Text(dx, kSkyLabels[i], m_texts[i]);
    }
}

void CStateSatGraph::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    PlaceOnScreen(*this);
    if (ILiveSource* source = LiveSource())
        source->SetSolutionTarget(GetSafeHwnd());
    for (size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i].SetBkColor(kWhite);
        m_labels[i].SetTextColor(kDarkRed);
        m_labels[i].SetFontHeight(26);
        // Shown until the first solution message brings real texts.
        m_texts[i] = L"?";
    }
    UpdateData(FALSE);
}

SkyPlotRects CStateSatGraph::Rects() const
{
    RECT client{};
    GetClientRect(&client);
    return SkyPlotRectsFor(client);
}

void CStateSatGraph::DrawAll(DC& dc, const SolutionRecord& record, bool satellites)
{
    const SkyPlotRects rects = Rects();
    ILiveSource* source = LiveSource();
    // DrawSkyFrame fills the sky area with the selected brush, so white has to be selected before
    // it.
    dc.SelectObject(GetStockObject(WHITE_BRUSH));
    DrawSkyFrame(dc, rects.sky, source ? source->ElevationMask() : 0, LiveString(186, L"N"));
    if (satellites) {
        DrawSkySatellites(dc, rects.sky, record);
        DrawSkyBars(dc, rects.bars, record);
    }
}

bool CStateSatGraph::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        const auto* record = reinterpret_cast<const SolutionRecord*>(wParam);
        // A change is drawn at once through a client DC, without waiting for a paint message. The
        // four texts below are refreshed with each message, whether the satellites changed or not.
        if (record && m_cache.Update(*record)) {
            CClientDC dc(this);
            DrawAll(*dc, *record, true);
        }
        if (ILiveSource* source = LiveSource()) {
            const PositionTexts& t = source->Texts();
            m_texts = {t.latitude, t.longitude, t.height, L"PDOP:" + t.pdop};
            UpdateData(FALSE);
        }
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CStateSatGraph::OnDraw(DC* dc)
{
    ILiveSource* source = LiveSource();
    const bool valid = source && source->Solution().valid;
    // Without a valid solution only the frame is drawn, and the empty record goes unused.
    DrawAll(*dc, valid ? source->Solution() : SolutionRecord{}, valid);
}

BOOL CStateSatGraph::OnEraseBkgnd(DC* dc)
{
    // Pinning comes first, because the page's place is worked out from where its parent then
    // stands.
    PinAndFillWhite(*this, dc);
    PlaceOnScreen(*this);
    return TRUE;
}

void CStateSatGraph::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    if (activate) {
        PlaceOnScreen(*this);
        // The cache would hold back a redraw while the satellites are unchanged, so activation
        // asks for a paint itself.
        Invalidate(FALSE);
    }
}
