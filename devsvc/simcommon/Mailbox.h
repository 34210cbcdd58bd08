// Mailboxes in the device root: a folder whose files are one message each, so a
// message reaches a program running in another process (the ovtdevice tool
// pressing the trigger of a running program). Messages are taken in the order
// they were sent from one process; each message is taken by one listener only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simmail {

// Device folder below "\Windows\OvtDevice" ("Inbox\Scanner"), created on demand.
// False when the message cannot be written.
bool Send(const std::wstring& folder, const std::string& text);

// Every message that arrives in the folder from now on is given to 'handler' on
// the mailboxes' thread; messages already waiting are dropped (nobody heard them).
// Returns 0 on failure.
uint64_t Listen(const std::wstring& folder, std::function<void(const std::string&)> handler);
// Returns when the handler is no longer running, unless called from the handler.
void Unlisten(uint64_t id);
// The device folder of a subfolder ("Trigger\123-1"): every subfolder of 'folder'.
std::vector<std::wstring> Subfolders(const std::wstring& folder);
bool RemoveFolder(const std::wstring& folder);

// Ends the mailboxes' thread (library unload).
void StopAll();

}  // namespace simmail
