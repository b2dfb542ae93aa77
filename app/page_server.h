// The organiser's page for an ordinary browser, where no embedded browser is
// at hand: an HTTP server on 127.0.0.1 that answers only under a random
// secret path, http://127.0.0.1:N/<secret>/, and carries the page's messages
// the way the embedded browser would. The page gets a `window.chrome.webview`
// whose postMessage POSTs to <secret>/message (one at a time, in order) and
// whose `message` events are the replies, read in order as Server-Sent
// Events from <secret>/replies.
//
// Each request is read whole and checked at the socket before any body is
// read (net/guarded_connection.h): any other path or method, a Host other
// than 127.0.0.1:N or an Origin other than http://127.0.0.1:N is answered
// 403, a chunked body 400, a message over 1 MiB 413. A connection that sends
// nothing for 2 s, or takes over 5 s for a head, is closed; 128 request
// threads serve the page beside a few dozen such. One page is served at a time: loading
// the page again supersedes the page loaded before, which then shows
// "Ringtally is open in another window." and gets no further replies.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "app/bridge.h"

class PageServer : public ReplySink {
 public:
  // `page` is the whole HTML document and must outlive the server.
  PageServer(Core& core, std::string_view page);
  ~PageServer() override;  // stops and joins
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1:`port` (1..65535, or 0 for a free port the system
  // picks) and starts serving on a thread of its own. False when the port
  // cannot be bound or the server was started before.
  bool start(int port);

  // "http://127.0.0.1:N/<secret>/" once started; "" before.
  std::string url() const;

  // Ends every open reply stream and closes the listener; safe from any
  // thread, at any time, repeatedly.
  void stop();
  // Waits for the server thread (after stop, connections end at once; an
  // answer being written at most waits for its 5-second write time-out).
  void join();

  // Worker thread, or a deferred command's: queues a reply for the page load
  // that sent its request (its post went to the worker under that load); a
  // reply to a superseded load is dropped. Never blocks on the network.
  void deliver_reply(std::string reply) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page as served for page load `generation`: `page` with the messaging
// script placed at the start of its <head> (or at its start when it has no
// <head>).
std::string page_with_messaging(std::string_view page, unsigned long long generation);
