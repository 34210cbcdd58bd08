// The position page (view 45): the live fix as text, and its "Base" button
// that opens the reference-station dialog.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/View.h"
#include "receiver/SolutionRecord.h"
#include "shell/controls/ColorLabel.h"

#include <array>
#include <string>

class CStatePlane : public CFormView {
public:
    static constexpr UINT kTemplate = 112;
    CStatePlane() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(DC* dc) override;

private:
    void Refresh(const SolutionRecord& record);

    std::array<CColorLabel, 13> m_captions;
    std::array<CColorLabel, 13> m_values;
    std::array<std::wstring, 13> m_texts;
    CButton m_base;
};

// The reference station in three kinds of coordinates, with "Add to Lib.".
class CStatePlaneBaseInfoDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 210;
    explicit CStatePlaneBaseInfoDlg(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void AddToLibrary();

    std::array<std::wstring, 9> m_texts;
    std::array<double, 9> m_values{};  // X, Y, Z, latitude, longitude, height, north, east, grid height
    CButton m_add;
};
