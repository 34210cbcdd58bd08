#include "platform/core/CoreState.h"
namespace core_detail { LRESULT DispatchSocketNotice(WPARAM, LPARAM) { return 0; } }
