// The colour chooser: a modal dialog with red, green and blue fields (0 to 255)
// and a sample of the colour. OK takes the colour; a field that is not a number
// in range keeps the dialog open with a message and the focus on it.
#pragma once

#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;

class CColorDialog : public CDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    COLORREF GetColor() const { return m_color; }

    static constexpr int kRedId = 701, kGreenId = 702, kBlueId = 703, kSampleId = 704;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    class Sample;
    void ShowSample();
    COLORREF m_color;
    int m_red = 0, m_green = 0, m_blue = 0;
    std::vector<std::wstring> m_labels;
    std::vector<DialogItemData> m_items;
    DialogTemplateData m_data{};
};
