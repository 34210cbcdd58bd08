// The receiver terminal (view 46): opens and closes the receiver port, sends
// typed or preset commands, changes the baud rate, and shows what the receiver
// sends as text, hexadecimal bytes or decoded messages; the main frame keeps
// decoding the same bytes. And the receiver information page (view 43).
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/View.h"
#include "receiver/BinDecoder.h"

#include <string>

class CStateComm : public CFormView {
public:
    static constexpr UINT kTemplate = 113;
    // Bytes of one received block gathered into a line without CR LF.
    static constexpr size_t kTextLineBytes = 502;
    CStateComm() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Register();
    void FillPortCombo();
    void ShowOpenState();
    void OpenOrClose();
    void SendCommand();
    void Receive(const uint8_t* bytes, size_t count);
    void ShowDecoded(const uint8_t* bytes, size_t count);
    void ShowHex(const uint8_t* bytes, size_t count);
    void ShowText(const uint8_t* bytes, size_t count);
    void AddLine(const std::wstring& line);

    CListBox m_list;
    CComboBox m_presets, m_port;
    CButton m_send, m_open;
    CBinDecoder m_decoder;
    std::string m_partial;
    long m_bytes = 0;
    int m_portIndex = 0;
    std::wstring m_countText, m_command;
    int m_display = 1, m_hex = 0, m_parse = 0;
    bool m_active = false;
};

class CStateReceiveIns : public CFormView {
public:
    static constexpr UINT kTemplate = 110;
    CStateReceiveIns() : CFormView(kTemplate) {}
};
