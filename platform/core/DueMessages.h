// What a modal wait serves of the calling thread's queue when it cannot wait:
// the messages already there when it is called (sent, posted, socket notices,
// paints) and the timers already due then, each taken in the queue's own order,
// and no more. A peer that keeps posting cannot hold the caller there: what
// arrives meanwhile waits for the caller's own loop. A quit message stays posted.
#pragma once

#include <cstddef>

// Returns how many messages it dispatched.
size_t PumpDueMessages();
