/*
 * Draws the map in a form view and turns window messages, commands and mouse input into calls on a
 * map engine. The engine normally comes from the host set through SetMapHost, which also supplies
 * the view settings, the survey data and the background lists. Painting copies the engine's
 * rendered picture, then draws the data features and the selection over it. Position arrows and
 * measuring lines go straight to the window between paints. Backgrounds load from a timer after
 * the first update, or later on command.
 */
#include "mapview/screens/GraphView.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "mapview/MapMessages.h"
#include "mapview/screens/GraphPropertyDlg.h"
#include "receiver/ReceiverMessages.h"
#include "mapview/screens/MapHost.h"
#include "mapview/engine/LabelPlaces.h"
#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/UiDefs.h"

namespace {

constexpr double kDegToRad = 0.01745329251994278;

// Not owned. A view asks it for the engine only in its constructor, so the host has to be set
// before the view is created.
IMapHost* g_host = nullptr;

}  // namespace

void SetMapHost(IMapHost* host) { g_host = host; }
IMapHost* MapHost() { return g_host; }

void RegisterMapView()
{
    // Static, so that the registered class record outlives this call.
    static const CRuntimeClass view = MakeRuntimeClass<CGraphView>(L"CGraphView");
    RegisterRuntimeClass(view);
}

CGraphView::CGraphView() : CFormView(kTemplate)
{
    if (g_host) engine_ = g_host->MapEngine();
}

CGraphView::~CGraphView()
{
    // The shared engine can outlive this view, so its pointer back to the view is cleared. With no
    // host set any more, the engine is left untouched.
    if (g_host && engine_) engine_->SetView(nullptr);
}

RECT CGraphView::Client() const
{
    RECT r{};
    GetClientRect(&r);
    return r;
}

void CGraphView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    SetTimer(kLoadTimer, 2000);
    if (g_host) g_host->SetMapViewWindow(GetSafeHwnd());
    if (engine_) {
        engine_->SetView(this);
        // The settings go in before the coordinate system is passed on, and both are in place
        // before the load timer can fire.
        if (g_host) engine_->SetGraphPar(g_host->MapSettings());
        PassCoordSysToShapefiles();
    }
}

void CGraphView::PassCoordSysToShapefiles()
{
    if (!g_host || !engine_) return;
    const CoordSysParams cs = g_host->MapCoordSys();
    engine_->SetDisplayEllipsoid(cs.szDatum, cs.szdDa, cs.szdDf);
    engine_->SetDisplayProjectionType(cs.nTouYin);
    // The first two values are held in degrees and converted to radians, so 120 becomes about
    // 2.0944. The others are passed on as they are.
    engine_->SetDisplayProjectionParams(cs.szdCenter * kDegToRad, OriginLatitudeInUse(cs) * kDegToRad, cs.szlTx, cs.szlTy,
                                        cs.szdTk, cs.szdTHigh);
}

void CGraphView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (activate && engine_) {
        if (g_host) engine_->SetGraphPar(g_host->MapSettings());
        if (GraphPar* par = engine_->GetGraphPar()) {
            // The navigation view may have turned the shared view: the map is shown unrotated.
            par->SetRotateUse(0);
            // The window may have been resized since the settings were last used here, so they get
            // its present size before the repaint.
            const RECT r = Client();
            par->SetClientRect(r.left, r.top, r.right, r.bottom);
        }
        Invalidate(FALSE);
    }
    if (g_host) {
        // OnSolution drops incoming positions while this is false.
        g_host->SetMapViewActive(activate != FALSE);
        if (HWND count = g_host->RecordCountWindow()) ::SendMessageW(count, UM_RECORDCOUNT, 0, -1);
    }
    CFormView::OnActivateView(activate, activateView, deactiveView);
}

void CGraphView::OnDraw(DC* dc)
{
    if (!engine_) {
        // Without a host engine the first paint only creates a private one and draws nothing;
        // later paints use it.
        ownEngine_ = std::make_unique<CGraph>();
        engine_ = ownEngine_.get();
        return;
    }
    if (engine_->GetGraphPar()) {
        // A repaint wipes the measuring lines, which exist only on the window, so their points and
        // label boxes are dropped too. Kept boxes would push new labels away from places that are
        // now empty.
        engine_->ClearPointArray();
        measure_.clear();
        measureLabels_.clear();
        measureTexts_.clear();
        // Before the backgrounds load (two seconds after the map is first shown) the picture is
        // still the whole map's: its background colour, north arrow and scale bar under the data.
        engine_->SetClientRect(Client());
        // Another engine sharing the view settings (navigation) may have moved them.
        if (!engine_->RenderedViewIsCurrent()) engine_->Render();
        // The order sets what lies on top: the picture first, then the data features, then the
        // selection.
        engine_->Blit(*dc, 0, 0);
    }
    if (g_host) {
        CDataFileStore& store = g_host->OpenDataFile();
        store.DrawFeatures(*dc, g_host->DisplayFilter());
    }
    if (engine_->HasSelection()) engine_->DrawSelection(*dc);
}

bool CGraphView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case UM_SOLUTION:
        // wParam carries the address of the record, which must stay valid until this handler
        // returns; OnSolution keeps a copy. A null address is ignored.
        if (wParam) OnSolution(*reinterpret_cast<const SolutionRecord*>(wParam));
        result = 0;
        return true;
    case UM_VIEWREFRESH:
        OnViewRefresh(wParam, lParam);
        result = 0;
        return true;
    case UM_MAPCOMMAND:
        OnMapCommand(wParam);
        result = 0;
        return true;
    default:
        return CFormView::OnMessage(msg, wParam, lParam, result);
    }
}

void CGraphView::OnSolution(const SolutionRecord& record)
{
    if (!g_host || !g_host->MapViewActive() || !engine_) return;
    last_ = record;
    GraphPar* par = engine_->GetGraphPar();
    if (par) {
        const RECT r = Client();
        par->SetClientRect(r.left, r.top, r.right, r.bottom);
    }
    HDC hdc = GetDC();
    DC* dc = DcFromHandle(hdc);
    if (!dc) return;
    // The first coordinate of a map point is north and the second is east.
    const GraphPoint p{record.north, record.east, record.up};
    if (g_host->MapAutoCenter()) {
        bool moved = false;
        engine_->EnsureVisible(p, moved);
        // Invalidate only marks the window for repainting, so the arrow and scale below are still
        // drawn now, with the settings as EnsureVisible left them.
        if (moved) Invalidate(TRUE);
    }
    engine_->DrawPositionArrow(*dc, p, false);
    engine_->DrawNorthArrow(*dc);
    engine_->DrawScaleBar(*dc);
    ReleaseDC(hdc);
}

void CGraphView::OnViewRefresh(WPARAM wParam, LPARAM code)
{
    if (!g_host) return;
    CDataFileStore& store = g_host->OpenDataFile();
    switch (code) {
    case 1: Invalidate(FALSE); break;
    case 2:
    case 3: {
        // Code 2 names the feature by the id in wParam, while code 3 takes the store's current one
        // and needs it to have vertices. With no such feature nothing is redrawn.
        CFeature* f = code == 2 ? store.FindFeatureById(static_cast<int32_t>(wParam)) : store.CurrentFeature();
        if (!f || (code == 3 && f->vertices.empty())) break;
        // A feature that grew has new measures under its name: drawn over the old ones they would
        // run together, so the picture is drawn again, at once, with every label in its place.
        Invalidate(FALSE);
        UpdateWindow();
        break;
    }
    case 5: LoadAllBackgrounds(); break;
    default: break;
    }
}

void CGraphView::OnMapCommand(WPARAM code)
{
    if (!engine_ || !engine_->GetToolRegistry() || code == 0) return;
    CMapToolRegistry& tools = *engine_->GetToolRegistry();
    switch (code) {
    case 1: tools.SelectTool(kMapToolHandler, kToolZoomIn); break;
    case 2: tools.SelectTool(kMapToolHandler, kToolZoomOut); break;
    case 3: ZoomToData(); break;
    case 5: tools.SelectTool(kMapToolHandler, kToolPan); break;
    case 6: Invalidate(FALSE); break;
    case 7: tools.SelectTool(kMapToolHandler, kToolSelect); break;
    case 8:
        // A single point has drawn nothing yet, so a repaint is needed only from the second point
        // on.
        if (measure_.size() >= 2) Invalidate(FALSE);
        measure_.clear();
        measureLabels_.clear();
        measureTexts_.clear();
        tools.SelectTool(kMapToolHandler, kToolMeasure);
        break;
    case 27:
        engine_->LoadRasterBackground();
        engine_->Render();
        ZoomToData();
        break;
    case 28:
        // The shapefiles are loaded under the display datum and projection, so the present ones
        // are passed in first.
        PassCoordSysToShapefiles();
        engine_->LoadDxfBackgrounds();
        engine_->LoadShapefileBackgrounds();
        ShowBackgroundProblems();
        engine_->Render();
        ZoomToData();
        break;
    default: break;
    }
}

int CGraphView::ZoomToData()
{
    if (!engine_) return 0;
    DxfExtentUnion all;
    DxfExtent e;
    // The same box is used for both queries. Each result is added to the union before the next
    // call overwrites it, and only if its query succeeded.
    if (engine_->GetBackgroundExtent(e.minNorth, e.minEast, e.maxNorth, e.maxEast)) all.Add(e);
    if (g_host && g_host->OpenDataFile().GetExtent(g_host->DisplayFilter(), e.minNorth, e.minEast, e.maxNorth, e.maxEast))
        all.Add(e);
    // With neither background nor data to show, the view stays as it is and the result is 0.
    if (!all.any) return 0;
    const int result =
        engine_->ZoomToRectWithMargin(all.box.minNorth, all.box.minEast, all.box.maxNorth, all.box.maxEast);
    if (result) Invalidate(FALSE);
    return result;
}

void CGraphView::LoadAllBackgrounds()
{
    if (!engine_ || !engine_->GetGraphPar() || !g_host) return;
    engine_->SetImageFileList(&g_host->ImageFiles());
    // Drawings and shapefiles share one host list, so both setters get the same address.
    engine_->SetDxfFileList(&g_host->BackgroundFiles());
    engine_->SetShapefileList(&g_host->BackgroundFiles());
    ShowBackgroundProblems();
    // The picture is drawn again with the layers just loaded; the view stays
    // where it was, and so does its file: a start that moves nothing stores nothing.
    engine_->Render();
    Invalidate(FALSE);
}

void CGraphView::ShowBackgroundProblems()
{
    if (!engine_ || !g_host) return;
    for (const std::wstring& text : engine_->TakeBackgroundProblems()) g_host->ShowMapProblem(text);
}

void CGraphView::OnTimer(uintptr_t id)
{
    if (id == kLoadTimer) {
        ticks_ += 3;
        // Each tick adds 3, so the first one already passes the test. The flag is set before
        // loading, so that a tick arriving while a problem message is open cannot start a second
        // load.
        if (ticks_ >= 3 && backgroundsLoaded_ == 0) {
            backgroundsLoaded_ = 1;
            LoadAllBackgrounds();
            KillTimer(kLoadTimer);
        }
    }
    CFormView::OnTimer(id);
}

BOOL CGraphView::OnEraseBkgnd(DC* dc)
{
    if (g_host) g_host->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

void CGraphView::OnLButtonDown(UINT flags, POINT pt)
{
    if (!engine_) return;
    CMapToolRegistry* tools = engine_->GetToolRegistry();
    CMapTool* tool = tools ? tools->GetCurrentTool() : nullptr;
    if (!tool) {
        CFormView::OnLButtonDown(flags, pt);
        return;
    }
    // The tool handles the press first: the select branch below reads the selection as the tool
    // left it.
    tool->OnLButtonDown(CMapToolEvent(engine_, pt.x, pt.y, static_cast<int>(flags), tools->GetMode()));
    if (tools->GetMode() == kToolSelect) ShowSelectedProperties();
    else if (tools->GetMode() == kToolMeasure) AddMeasurePoint(pt);
    CFormView::OnLButtonDown(flags, pt);
}

void CGraphView::ShowSelectedProperties()
{
    if (!engine_->HasSelection()) return;
    auto* dataset = engine_->GetSelectedDataset();
    auto* feature = engine_->GetSelectedFeature();
    if (!dataset || !feature) return;
    CGraphPropertyDlg dialog(this);
    const auto* table = dataset->GetFieldTable();
    // The index i serves both the field table and the feature's values. A field without a value
    // still gets a row, with empty text. With no table the dialog opens without rows.
    for (int i = 0; table && i < table->GetCount(); ++i) {
        const auto* field = table->GetAt(i);
        std::wstring value;
        if (auto* v = feature->GetValue(i); v && !v->IsEmpty()) {
            if (field->GetType() == pelagor::gis::kFieldInt || field->GetType() == pelagor::gis::kFieldLogical)
                value = FormatW(L"%d", v->GetInt());
            else
                value = Trimmed(MbToWide(v->ToText()));  // any other type too, as text
        }
        dialog.AddProperty(MbToWide(field->GetName()), value);
    }
    dialog.DoModal();
    Invalidate(FALSE);
}

void CGraphView::AddMeasurePoint(POINT pt)
{
    GraphPar* par = engine_->GetGraphPar();
    if (!par) return;
    GraphPoint w;
    par->ScreenToWorldPt(pt.x, pt.y, w);
    if (measure_.empty()) {
        // The first tap only stores the starting point; a line needs two.
        measure_.push_back(w);
        return;
    }
    POINT last{};
    // Points are kept in world coordinates, so the previous one is turned back into pixels under
    // the present view.
    par->WorldToScreenPt(measure_.back(), last);
    if (last.x == pt.x && last.y == pt.y) return;  // a second tap on the same pixel adds nothing
    measure_.push_back(w);
    HDC hdc = GetDC();
    DC* dc = DcFromHandle(hdc);
    if (!dc) return;
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 255, 0));
    HGDIOBJ oldPen = dc->SelectObject(pen);
    dc->MoveToEx(last.x, last.y);
    dc->LineTo(pt.x, pt.y);
    const size_t n = measure_.size();
    const double segment = std::hypot(measure_[n - 1].dCoorx - measure_[n - 2].dCoorx,
                                      measure_[n - 1].dCoory - measure_[n - 2].dCoory);
    double total = 0;
    // The total is summed afresh over all legs. For points (0,0), (3,4) and (3,10) the segment is
    // 6.00m and the total 5 + 6 = 11.00m.
    for (size_t i = 1; i < n; ++i)
        total += std::hypot(measure_[i].dCoorx - measure_[i - 1].dCoorx, measure_[i].dCoory - measure_[i - 1].dCoory);
    HFONT font = CreateFont(22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    HGDIOBJ oldFont = dc->SelectObject(font);
    const COLORREF oldText = dc->SetTextColor(RGB(0, 255, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Adding 1 before halving rounds an odd sum up: x values 10 and 15 give 13, while 10 and 14
    // give 12.
    const int mx = static_cast<int>((last.x + pt.x + 1) * 0.5), my = static_cast<int>((last.y + pt.y + 1) * 0.5);
    const std::wstring segmentText = FormatW(L"%.2fm", segment), totalText = FormatW(L"%.2fm", total);
    // Each label boxed to its text beside its point; the total at the tap first, then the segment at its
    // middle, each moved round its point rather than drawn over a label already there. The total is the
    // reading asked for: it goes a few rows off its point when need be; a segment finding no room is left out.
    const RECT view = Client();
    for (const auto& [text, anchor, must] : {std::tuple{totalText, pt, true}, std::tuple{segmentText, POINT{mx, my}, false}}) {
        std::optional<RECT> box = FreePlaceNear(*dc, text, anchor, measureLabels_, view);
        if (!box && must) box = FreeRowNear(*dc, text, anchor, measureLabels_, view);
        if (box) {
            RECT r = *box;
            dc->DrawText(text.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
            // Stored inside the loop, so the segment label also keeps clear of the total just
            // drawn.
            measureLabels_.push_back(*box);
            measureTexts_.push_back(text);
        }
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    // The old font and pen go back before the new ones are deleted, because GDI objects must not
    // be deleted while selected into a device context.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    DeleteObject(font);
    DeleteObject(pen);
    ReleaseDC(hdc);
}

void CGraphView::OnLButtonUp(UINT flags, POINT pt)
{
    if (!engine_) return;
    CMapToolRegistry* tools = engine_->GetToolRegistry();
    // When the left button is released its own flag is no longer set, so the tool hears only of
    // real releases.
    if (!(flags & MK_LBUTTON) && tools) {
        if (CMapTool* tool = tools->GetCurrentTool())
            tool->OnLButtonUp(CMapToolEvent(engine_, pt.x, pt.y, static_cast<int>(flags), tools->GetMode()));
    }
    CFormView::OnLButtonUp(flags, pt);
}

void CGraphView::OnMouseMove(UINT flags, POINT pt)
{
    if (!engine_) return;
    CMapToolRegistry* tools = engine_->GetToolRegistry();
    // Moves are passed on whether or not a button is down; the flags let the tool tell a drag from
    // a hover.
    if (tools) {
        if (CMapTool* tool = tools->GetCurrentTool())
            tool->OnMouseMove(CMapToolEvent(engine_, pt.x, pt.y, static_cast<int>(flags), tools->GetMode()));
    }
    CFormView::OnMouseMove(flags, pt);
}
