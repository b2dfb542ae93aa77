// The core's life around a front end (the window, or the standard streams).
#pragma once
#include <chrono>
#include <functional>

#include "app/bridge.h"

class CardServer;

// How long shutdown waits for the card server's threads once the worker has
// stopped and the database is closed.
constexpr std::chrono::milliseconds kCardServerShutdownWait{1500};
// How long shutdown lets a running command finish, and how long it then
// waits once every statement has been stopped.
constexpr std::chrono::milliseconds kWorkerFinishWait{800};
constexpr std::chrono::milliseconds kWorkerStopWait{400};
// Shutdown, from the front end's return to the process's end, takes no
// longer than this (plus the closing of the database), whatever a client or
// a contest file does.
constexpr std::chrono::milliseconds kShutdownBound{2700};

// Starts the worker and, unless `card_port` is 0, the card server; runs
// `front_end` until it returns; then shuts down in order: the card server
// stops taking connections, the worker is stopped (a command running gets
// kWorkerFinishWait to finish, then its statements are interrupted, then
// kWorkerStopWait more), card requests still waiting are answered with their
// time-out, the database is closed (and so checkpointed), and the card
// server's threads are waited for up to kCardServerShutdownWait, within
// kShutdownBound in all. Whatever a client or a file does, this returns soon
// after: when the worker or those threads are still busy, the process ends
// with exit code 0 at once, since every commit is in the file already.
// `core.table` must be filled already.
void run_core(Core& core, ReplySink& sink, int card_port,
              const std::function<void(CardServer& card_server)>& front_end);
