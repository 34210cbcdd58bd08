// Changes to the device that running programs are told of (a rotation, a security
// level, a modifier key), made by whichever process: each change raises a counter
// in its state group, and a watch in every program that listens compares the
// counter with the last one it saw, so a change made elsewhere is told there too,
// and one made in the program itself is not told twice.
#pragma once

#include "State.h"

#include <functional>
#include <string>

namespace simwatch {

enum class Outcome { Changed, Declined, NotSaved };

// Makes a change: under the state lock the group is loaded and edit gets its
// values and the count the change will have. When edit returns true the counter
// rises to that count, the group is saved and a watch of this process takes the
// change as seen; when it returns false nothing is saved (Declined).
Outcome Change(const std::string& group, const std::string& counter,
               const std::function<bool(simstate::Values& values, long long count)>& edit);

// Told on the watch thread of changes made elsewhere: the group as it now stands
// and the counts from the last one seen (exclusive) to the new one (inclusive).
using Told = std::function<void(const simstate::Values& values, long long seen, long long count)>;

// Watches group's counter: each call holds the watch until its Unwatch (the first
// one's told is the one called). False when the state folder cannot be watched
// (nothing is held then).
bool Watch(const std::string& group, const std::string& counter, Told told);
// Lets go of one hold; the last hold of the last watch gone, the watch thread ends
// and is joined before this returns. With mayJoin false (the caller runs inside a
// told, or a thread that one waits for) the thread is only asked to end, and is
// joined by a later Unwatch or by StopAll.
void Unwatch(const std::string& group, const std::string& counter, bool mayJoin = true);

// Ends every watch and joins every watch thread (library unload).
void StopAll();

}  // namespace simwatch
