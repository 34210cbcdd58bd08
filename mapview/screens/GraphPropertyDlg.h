// The attribute values of the shapefile feature the select tool picked, one row per field.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

// One row of the dialog: both texts are shown as given, so the caller formats the value first.
struct PropertyPair {
    std::wstring name;
    std::wstring value;
};

class CGraphPropertyDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 359;
    static constexpr int kList = 1315;
    explicit CGraphPropertyDlg(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}

    // Call this before DoModal: the pairs are copied to the control only in OnInitDialog, so a
    // later one would not appear.
    void AddProperty(const std::wstring& name, const std::wstring& value) { pairs_.push_back({name, value}); }
    const std::vector<PropertyPair>& Pairs() const { return pairs_; }
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CListCtrl list_;
    std::vector<PropertyPair> pairs_;
};
