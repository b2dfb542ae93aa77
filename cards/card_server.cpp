#include "cards/card_server.h"

#include <condition_variable>
#include <mutex>

#include "cards/card_commands.h"
#include "cards/card_exchange.h"
#include "cards/card_routes.h"
#include "cards/rate_limit.h"
#include "cards/sentences.h"
#include "cards/wifi.h"
#include "commands/field_list.h"
#include "net/http_server.h"
#include "ui/pages.h"

namespace {

// A phone that has just submitted keeps its connection open and holds a
// request thread while it idles, so the pool is sized for a crowd of phones
// and idle connections are let go quickly (the connection limits' default).
constexpr size_t kRequestThreads = 256;
// One phone needs one or two connections; a few more leave room for a
// browser's spares, and no one address can take the pool.
constexpr int kConnectionsPerSource = 16;
// Enough for a phone that mistypes often; far too few to walk the numbers.
constexpr int kLookupsPerMinute = 30;
// A room full of phones may connect at once.
constexpr int kListenBacklog = 128;

const char kHealthBody[] = R"({"status":"ok"})";
const char kTooManyBody[] = R"({"error":"Too Many Requests"})";
// The sentence holds no character JSON would need escaped.
const std::string kJudgesCodeBody = std::string(R"({"error":")") + kJudgesCodeSentence + R"("})";
// Longer than any code the contest makes; what a phone sends beyond it, or
// anything but digits, is passed on as no code at all.
constexpr size_t kMaxCodeLength = 16;
const char kJson[] = "application/json";

// What an API route's handler shares with the other request threads.
struct ApiState {
  RequestQueue& queue;
  PendingCardRequests& pending;
  RateLimit lookups{kLookupsPerMinute};
};

// The phone's judges' code as the command may read it: digits only, so it
// can never add a field.
std::string judges_code_of(const HttpRequest& req) {
  std::string_view code = req.header(kJudgesCodeHeader);
  bool digits = !code.empty() && code.size() <= kMaxCodeLength &&
                code.find_first_not_of("0123456789") == std::string_view::npos;
  return digits ? std::string(code) : std::string();
}

// The command's argument: the body, after the source address for a write or
// a judges' route (remote_address is the socket's peer, never a header),
// and the code for a judges' route.
std::string card_argument(const CardApiRoute& route, const HttpRequest& req) {
  std::string argument;
  if (route.kind == CardApiRoute::kWrite || route.judges)
    argument += req.remote_address + kFieldSeparator;
  if (route.judges) argument += judges_code_of(req) + kFieldSeparator;
  argument += req.body();
  return argument;
}

// A source out of look-ups may not ask at all: a look-up spends one now, a
// judges' write is held back while the source has none left.
bool within_allowance(ApiState& api, const CardApiRoute& route, const std::string& source) {
  if (route.kind == CardApiRoute::kLookup) return api.lookups.allow(source);
  return !route.judges || api.lookups.has_left(source);
}

// Answers an API route through the worker.
void answer_card_request(ApiState& api, const CardApiRoute& route, const HttpRequest& req,
                         HttpResponse& res) {
  res.set_header("Cache-Control", "no-store");
  if (!within_allowance(api, route, req.remote_address)) {
    res.status = 429;
    res.set_content(kTooManyBody, kJson);
    return;
  }
  CardResponse answer =
      run_card_exchange(api.queue, api.pending, route.command, card_argument(route, req));
  if (route.judges && answer.status == 200 && answer.body == kJudgesCodeRefused) {
    // A look-up has paid already; a write pays for its guess here.
    if (route.kind == CardApiRoute::kWrite) api.lookups.allow(req.remote_address);
    res.status = 403;
    res.set_content(kJudgesCodeBody, kJson);
    return;
  }
  res.status = answer.status;
  res.body = std::move(answer.body);
  res.content_type = std::move(answer.content_type);
}

void add_page_route(HttpServer& server, const char* path, std::string_view body,
                    const char* content_type) {
  server.route("GET", path, [body, content_type](const HttpRequest&, HttpResponse& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
    res.set_content(body, content_type);
  });
}

ServerSettings card_server_settings() {
  ServerSettings settings;
  settings.threads = kRequestThreads;
  settings.connections_per_source = kConnectionsPerSource;
  settings.backlog = kListenBacklog;
  return settings;
}

// Every route; what none takes answers 404 {"error":"Not Found"}.
void add_routes(HttpServer& server, ApiState& api) {
  add_page_route(server, kPlacingPagePath, ui::placing_page, "text/html");
  add_page_route(server, kReasonsPagePath, ui::reasons_page, "text/html");
  add_page_route(server, kHealthPath, kHealthBody, kJson);
  for (const CardApiRoute& route : kCardApiRoutes) {
    server.route("POST", route.path, [&api, &route](const HttpRequest& req, HttpResponse& res) {
      answer_card_request(api, route, req, res);
    });
  }
}

}  // namespace

struct CardServer::Impl {
  Impl(RequestQueue& queue, PendingCardRequests& pending)
      : api{queue, pending}, server(card_server_settings()) {
    add_routes(server, api);
  }

  // The card-server thread: binds and serves until stopped; a port that
  // cannot be bound ends the thread at once.
  void serve(int port) {
    if (server.bind("0.0.0.0", port) != 0) server.run();
    std::lock_guard<std::mutex> lock(finished_mutex);
    finished = true;
    finished_cond.notify_all();
  }

  ApiState api;
  HttpServer server;
  std::thread thread;
  std::mutex finished_mutex;
  std::condition_variable finished_cond;
  bool finished = false;
};

CardServer::CardServer(RequestQueue& queue, PendingCardRequests& pending)
    : impl_(new Impl(queue, pending)) {}

CardServer::~CardServer() {
  stop();
  join();
}

void CardServer::start(int port) {
  if (impl_->thread.joinable()) return;
  // The Wi-Fi lines send phones where this server listens.
  set_wifi_card_port(port);
  impl_->thread = std::thread([impl = impl_.get(), port] { impl->serve(port); });
}

void CardServer::stop() { impl_->server.stop(); }

void CardServer::join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool CardServer::join_for(std::chrono::milliseconds limit) {
  if (!impl_->thread.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(impl_->finished_mutex);
    if (!impl_->finished_cond.wait_for(lock, limit, [this] { return impl_->finished; })) return false;
  }
  impl_->thread.join();
  return true;
}

bool CardServer::is_listening() const { return impl_->server.is_listening(); }
