#pragma once

// Endpoints for tests on the cloud port: GET/PUT "/emulator/state" (the whole state),
// GET "/emulator/log" (every request received, in order), GET "/emulator/log/<n>" (the
// raw body of request n) and POST "/emulator/reset-log".

#include <httplib.h>

#include "request_log.h"
#include "state_store.h"

namespace zorvane::emulator {

void InstallTestEndpoints(httplib::Server& server, StateStore& store, RequestLog& log);

}  // namespace zorvane::emulator
