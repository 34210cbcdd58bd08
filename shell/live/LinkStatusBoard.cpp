/*
 * Holds one current row and replaces it whole. Text goes through the table lookup and, on a match,
 * ShowRow; Set builds its own row. Both store before notifying, so the callback reads the new
 * state.
 */
#include "shell/live/LinkStatusBoard.h"

#include "shell/helpers/LiveText.h"

CLinkStatusBoard::CLinkStatusBoard(std::function<void()> changed) : changed_(std::move(changed))
{
    const std::wstring disconnected = LiveString(kStrDisconnected, L"Disconnected");
    current_ = LinkStatusEntry{L"", disconnected, disconnected, kLinkDisconnected};
}

bool CLinkStatusBoard::Show(std::wstring_view text)
{
    LinkStatusEntry matched;
    return Show(text, matched);
}

bool CLinkStatusBoard::Show(std::wstring_view text, LinkStatusEntry& matched)
{
    if (!LookupLinkStatus(table_, text, matched))
        return false;
    ShowRow(matched);
    return true;
}

void CLinkStatusBoard::ShowRow(const LinkStatusEntry& row)
{
    current_ = row;
    if (changed_)
        changed_();
}

void CLinkStatusBoard::Set(int32_t code, const std::wstring& text)
{
    // With no keyword, CLiveEngine's peer-closed check can't take this state for a success.
    current_ = LinkStatusEntry{L"", text, text, code};
    if (changed_)
        changed_();
}
