/*
 * Blocks the calling thread for the pauses between receiver commands.
 */
#include "receiver/ReceiverPortCommands.h"

#include "platform/core/Clock.h"

void CReceiverPortCommands::Pause(uint32_t ms) { Sleep(ms); }
