// The client side of the remote-port driver "RPD1:": numbered sessions to the
// remote peer, requests to the driver, and a dispatch thread that hands each
// incoming message to its session's callback. One channel per process.
#pragma once

#include <cstdint>

namespace ovtsdk::rman {

// Called on the dispatch thread: first with a null buffer (returns where the
// payload goes, or null to skip it), then with that buffer once it is filled.
using SessionCallback = uint8_t* (*)(uint8_t session, uint8_t param1, uint8_t param2, uint16_t length,
                                     uint8_t* buffer);

inline constexpr uint32_t kFailed = 1;
inline constexpr uint32_t kClosed = 17;
inline constexpr uint32_t kNullOutput = 3;
inline constexpr int kNoSession = 16;

bool rmanInit();
bool rmanDeinit();
uint32_t AddToSessionIdList(uint16_t a, uint8_t b, uint8_t c, uint8_t d, SessionCallback callback, uint8_t* id);
uint32_t DeleteFromSessionIdList(uint8_t id);
uint32_t rmanSendData(uint8_t id, uint8_t kind, uint16_t length, const uint8_t* data, uint16_t* value);
uint32_t rmanQueryTxSpace(uint16_t bytes);
uint32_t rmanGetSessionChannel(uint8_t id, uint16_t* value);
uint32_t rmanGetLinkStatus(uint8_t* status);

// The session whose message the dispatch thread is handling now, or kNoSession.
// A session's owner waits for this to change before it frees what the callback uses.
int DispatchingSession();

}  // namespace ovtsdk::rman
