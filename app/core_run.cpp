#include "app/core_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <thread>

#include "cards/card_exchange.h"
#include "cards/card_server.h"
#include "store/database.h"

namespace {

// Nothing is left to save: the contest file holds every commit already.
[[noreturn]] void end_now() {
  fflush(stdout);
  fflush(stderr);
  _exit(0);
}

// Waits for the worker to return: first for the command it may be running
// to finish, then, after stopping every statement, a little more. False
// when it still has not returned.
bool worker_returned(std::future<void>& worker_done) {
  if (worker_done.wait_for(kWorkerFinishWait) == std::future_status::ready) return true;
  contest_database().stop_all_commands();
  return worker_done.wait_for(kWorkerStopWait) == std::future_status::ready;
}

}  // namespace

void run_core(Core& core, ReplySink& sink, int card_port,
              const std::function<void(CardServer& card_server)>& front_end) {
  PendingCardRequests pending;
  std::promise<void> worker_promise;
  std::future<void> worker_done = worker_promise.get_future();
  std::thread worker([&core, &sink, &pending, &worker_promise] {
    worker_func(core, sink, pending);
    worker_promise.set_value();
  });
  CardServer card_server(core.queue, pending);
  if (card_port != 0) card_server.start(card_port);

  front_end(card_server);

  const auto shutdown_began = std::chrono::steady_clock::now();
  card_server.stop();
  stop_worker(core.queue);
  if (!worker_returned(worker_done)) {
    // Stuck outside the database (a dialog, the file system): the worker
    // still holds the connection, so it is not closed under it.
    worker.detach();
    end_now();
  }
  worker.join();
  close_card_exchanges(pending);
  close_database();
  const auto left = kShutdownBound - (std::chrono::steady_clock::now() - shutdown_began);
  const auto card_wait = std::min<std::chrono::steady_clock::duration>(
      kCardServerShutdownWait, std::max<std::chrono::steady_clock::duration>(left, {}));
  if (!card_server.join_for(std::chrono::duration_cast<std::chrono::milliseconds>(card_wait))) {
    // A client still holds a card thread; the contest is saved and closed.
    end_now();
  }
}
