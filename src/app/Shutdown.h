#pragma once

#include <chrono>

// Run once the application's objects are gone, before the event loop's owner goes: work still
// under way (network requests, secret store calls on worker threads) is ended or awaited, and
// the coroutines waiting for it resume, find their owner gone and finish. Without this they would
// stay suspended for ever. Waits at most `limit` (a secret store call may be waiting for the user
// to unlock the keyring).
void finishPendingWork(std::chrono::milliseconds limit);
