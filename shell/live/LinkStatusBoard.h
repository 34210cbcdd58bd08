// The correction link's state as the program shows it: the last row of the
// link status table that a reply, the watchdog or the data itself selected.
#pragma once

#include "receiver/link/LinkStatusTable.h"

#include <functional>
#include <string>
#include <string_view>

class CLinkStatusBoard {
public:
    // changed: tells the status line (UM_LINKSTATE) that the shown state was replaced.
    explicit CLinkStatusBoard(std::function<void()> changed = {});

    // Shows the row whose keyword the text holds; false (and nothing shown)
    // when no row matches.
    bool Show(std::wstring_view text);
    // Same, and hands back the row that matched.
    bool Show(std::wstring_view text, LinkStatusEntry& matched);

    // Shows a row found in the table before.
    void ShowRow(const LinkStatusEntry& row);
    // Shows a state the link itself reports (code and text, no table row).
    void Set(int32_t code, const std::wstring& text);

    const LinkStatusEntry& Current() const { return current_; }
    const CLinkStatusTable& Table() const { return table_; }

private:
    CLinkStatusTable table_;
    LinkStatusEntry current_;
    std::function<void()> changed_;
};
