// Message boxes as modal dialogs on the screen: the text, wrapped and the box
// sized to it within the screen, a row of buttons by the box's type (OK,
// OK/Cancel, Yes/No, ...), the default button from its flags. Installed as the
// base layer's presenter, so every MessageBoxW and AfxMessageBox of the program
// shows one (a test's scripted answers still come first).
#pragma once

#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

class CMessageBoxDialog : public CDialog {
public:
    CMessageBoxDialog(HWND owner, std::wstring text, std::wstring caption, UINT type);
    // Button ids in order, left to right.
    const std::vector<int>& ButtonIds() const { return m_buttons; }
    const std::wstring& Text() const { return m_textValue; }
    UINT Type() const { return m_type; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    std::wstring m_textValue, m_captionValue;
    std::wstring m_shownText;  // the text with the line breaks that fit it to the box
    UINT m_type;
    std::vector<int> m_buttons;
    std::vector<std::wstring> m_labels;
    std::vector<DialogItemData> m_items;
    DialogTemplateData m_data{};
};

// Installs the presenter on the base layer's message boxes.
void InstallMessageBoxWindows();
