#include "app/page_server.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "app/text.h"
#include "net/http_server.h"
#include "ui/pages.h"

namespace {

// Every client is on this computer, the organiser's browser among them, so
// there is no cap per address; instead a connection that idles or trickles
// gives its thread back within these, and there are threads enough that a
// few dozen held ones still leave the page its own.
constexpr auto kIdle = std::chrono::seconds(2);
constexpr auto kHeadDeadline = std::chrono::seconds(5);
constexpr size_t kRequestThreads = 128;
// A burst of connections must not have the page's own wait for a retry.
constexpr int kListenBacklog = 128;
// The largest message the page sends is a few lines of names.
constexpr size_t kMaxMessageBytes = 1 << 20;
// A browser's head carries whatever cookies other programs on 127.0.0.1 set.
constexpr size_t kMaxPageHeadBytes = 32 << 10;
constexpr size_t kMaxPageHeaderLines = 100;
// Replies wait here while the page is not reading; past this the oldest
// are dropped, so a page that never reads cannot grow the application.
constexpr size_t kMaxWaitingReplyBytes = 64 << 20;
// Replies already written stay a little while, for a stream that the
// browser reconnects after a broken connection (Last-Event-ID).
constexpr size_t kResendableReplies = 64;
constexpr auto kStreamKeepAlive = std::chrono::seconds(15);

const char kLoopback[] = "127.0.0.1";

std::string random_secret() {
  static const char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string secret;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = source();
    for (int k = 0; k < 8; ++k, word >>= 4) secret += kHex[word & 0xF];
  }
  return secret;  // 128 bits
}

bool parse_number(std::string_view text, unsigned long long* value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  *value = std::stoull(std::string(text));
  return true;
}

ServerSettings page_server_settings() {
  ServerSettings settings;
  settings.threads = kRequestThreads;
  settings.backlog = kListenBacklog;
  return settings;
}

struct Reply {
  unsigned long long sequence;
  std::string text;
};

}  // namespace

struct PageServer::Impl {
  Impl(Core& c, std::string_view p) : core(c), page(p), secret(random_secret()), server(page_server_settings()) {}

  Core& core;
  const std::string_view page;
  const std::string secret;
  int port = 0;
  HttpServer server;
  std::thread thread;

  // Guards everything below; never held while writing to the network.
  std::mutex mutex;
  std::condition_variable changed;
  unsigned long long generation = 0;  // the page load being served; 0 before the first
  std::deque<Reply> replies;  // the current page's: a few written, then the waiting ones
  size_t waiting_bytes = 0;
  unsigned long long next_sequence = 1;
  unsigned long long written_up_to = 0;  // highest sequence a stream has written
  unsigned long long stream = 0;         // the open reply stream; a newer one ends it
  bool stopping = false;

  std::string base() const { return "/" + secret + "/"; }
  std::string origin() const { return "http://" + std::string(kLoopback) + ":" + std::to_string(port); }

  std::string host() const { return std::string(kLoopback) + ":" + std::to_string(port); }

  // The page, its reply stream and its message posts; nothing else.
  bool is_route(std::string_view method, std::string_view path) const {
    const std::string root = base();
    if (method == "GET") return path == root || path == root + "replies";
    if (method == "POST") return path == root + "message";
    return false;
  }

  // Checked at the socket already (connection_limits); again here, as each
  // route runs.
  bool allowed(const HttpRequest& req) const {
    if (req.header("Host") != host()) return false;
    if (req.header_count("Origin") && req.header("Origin") != origin()) return false;
    return is_route(req.method(), req.path());
  }

  ConnectionLimits connection_limits() const {
    ConnectionLimits limits;
    limits.idle = kIdle;
    limits.head = kHeadDeadline;
    limits.rules.max_head_bytes = kMaxPageHeadBytes;
    limits.rules.max_header_lines = kMaxPageHeaderLines;
    limits.rules.max_body_bytes = kMaxMessageBytes;
    limits.rules.host = host();
    limits.rules.allows = [this](std::string_view method, std::string_view path) {
      return is_route(method, path);
    };
    return limits;
  }

  // The page load a request names, if it is the one being served.
  bool is_current(const HttpRequest& req, unsigned long long* page_load) {
    unsigned long long value;
    if (!parse_number(req.query_value("page"), &value)) return false;
    std::lock_guard<std::mutex> lock(mutex);
    *page_load = value;
    return !stopping && value == generation;
  }

  void serve_page(HttpResponse& res) {
    unsigned long long load;
    {
      std::lock_guard<std::mutex> lock(mutex);
      load = ++generation;
      replies.clear();
      waiting_bytes = 0;
      ++stream;
    }
    changed.notify_all();
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(page_with_messaging(page, load), "text/html; charset=utf-8");
  }

  // The message goes to the worker with its page load before its reply id
  // ("3.17:command:..."), so that its reply, whenever it comes (a backup may
  // answer after later requests), reaches that load or nothing.
  void take_message(const HttpRequest& req, HttpResponse& res) {
    unsigned long long load;
    if (!is_current(req, &load)) {
      res.status = 409;
      res.set_content("This page is no longer the one Ringtally serves.", "text/plain");
      return;
    }
    on_web_message(core, std::to_string(load) + "." + make_valid_utf8(std::string(req.body())));
    res.status = 204;
  }

  // Writes what the stream owes: waiting replies, the notice that the page
  // was superseded, or a keep-alive comment. False ends the stream.
  bool write_stream(unsigned long long load, unsigned long long own_stream,
                    unsigned long long& cursor, StreamSink& sink) {
    std::string out;
    bool end = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, kStreamKeepAlive, [&] {
        return stopping || stream != own_stream || (!replies.empty() && replies.back().sequence > cursor);
      });
      if (stopping || stream != own_stream) {
        end = true;
        if (!stopping && generation != load) out = "event: superseded\ndata:\n\n";
      } else {
        for (const Reply& reply : replies) {
          if (reply.sequence <= cursor) continue;
          out += "id: " + std::to_string(reply.sequence) + "\ndata: " + quote_js_string(reply.text) + "\n\n";
          cursor = reply.sequence;
        }
        mark_written(cursor);
      }
    }
    if (out.empty() && !end) out = ": keep-alive\n\n";
    if (!out.empty() && !sink.write(out)) return false;
    return !end;
  }

  // Under `mutex`: forgets written replies beyond the few kept for a resend.
  void mark_written(unsigned long long cursor) {
    for (const Reply& reply : replies)
      if (reply.sequence > written_up_to && reply.sequence <= cursor) waiting_bytes -= reply.text.size();
    if (cursor > written_up_to) written_up_to = cursor;
    size_t written = 0;
    for (const Reply& reply : replies) written += reply.sequence <= written_up_to;
    while (written > kResendableReplies) {
      replies.pop_front();
      --written;
    }
  }

  void open_stream(const HttpRequest& req, HttpResponse& res) {
    unsigned long long load;
    if (!is_current(req, &load)) {
      res.status = 409;
      res.set_content("This page is no longer the one Ringtally serves.", "text/plain");
      return;
    }
    unsigned long long cursor = 0;
    if (req.header_count("Last-Event-ID") && !parse_number(req.header("Last-Event-ID"), &cursor))
      cursor = 0;
    unsigned long long own_stream;
    {
      std::lock_guard<std::mutex> lock(mutex);
      own_stream = ++stream;
    }
    changed.notify_all();
    res.set_header("Cache-Control", "no-store");
    res.content_type = "text/event-stream";
    bool first = true;
    res.stream = [this, load, own_stream, cursor, first](StreamSink& sink) mutable {
      if (first) {
        first = false;
        return sink.write("retry: 1000\n\n");
      }
      return write_stream(load, own_stream, cursor, sink);
    };
  }

  // Forbidden: what the connection's checks let through but no route of
  // this page takes.
  static void forbid(HttpResponse& res) {
    res.status = 403;
    res.set_content("Forbidden", "text/plain");
  }

  // A route that runs `answer` for a request that passes `allowed`.
  void add_route(const char* method, const std::string& path,
                 void (Impl::*answer)(const HttpRequest&, HttpResponse&)) {
    server.route(method, path, [this, answer](const HttpRequest& req, HttpResponse& res) {
      if (allowed(req)) (this->*answer)(req, res);
      else forbid(res);
    });
  }

  void answer_page(const HttpRequest&, HttpResponse& res) { serve_page(res); }

  void configure() {
    server.set_fallback([](const HttpRequest&, HttpResponse& res) { forbid(res); });
    const std::string root = base();
    add_route("GET", root, &Impl::answer_page);
    add_route("GET", root + "replies", &Impl::open_stream);
    add_route("POST", root + "message", &Impl::take_message);
  }
};

PageServer::PageServer(Core& core, std::string_view page) : impl_(new Impl(core, page)) {}

PageServer::~PageServer() {
  stop();
  join();
}

bool PageServer::start(int port) {
  Impl& impl = *impl_;
  if (impl.thread.joinable() || port < 0 || port > 65535) return false;
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.stopping) return false;
  }
  int bound = impl.server.bind(kLoopback, port);
  if (bound == 0) return false;
  impl.port = bound;
  impl.configure();
  impl.server.set_limits(impl.connection_limits());
  impl.thread = std::thread([&impl] { impl.server.run(); });
  return true;
}

std::string PageServer::url() const {
  if (impl_->port == 0) return "";
  return impl_->origin() + impl_->base();
}

void PageServer::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
}

void PageServer::join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

void PageServer::deliver_reply(std::string reply) {
  Impl& impl = *impl_;
  // A reply without a page load is for the page shown now.
  unsigned long long load = 0;
  const size_t dot = reply.find('.');
  if (dot < reply.find(':') && parse_number(reply.substr(0, dot), &load)) reply.erase(0, dot + 1);
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (load == 0) load = impl.generation;
    if (load != impl.generation || impl.stopping) return;
    impl.waiting_bytes += reply.size();
    impl.replies.push_back({impl.next_sequence++, std::move(reply)});
    while (impl.waiting_bytes > kMaxWaitingReplyBytes && !impl.replies.empty()) {
      if (impl.replies.front().sequence > impl.written_up_to)
        impl.waiting_bytes -= impl.replies.front().text.size();
      impl.replies.pop_front();
    }
  }
  impl.changed.notify_all();
}

std::string page_with_messaging(std::string_view page, unsigned long long generation) {
  std::string script = "<script>" + std::string(ui::served_messaging_script) + "(" +
                       std::to_string(generation) + ");</script>";
  std::string out(page);
  size_t head = out.find("<head>");
  size_t at = head == std::string::npos ? 0 : head + 6;
  out.insert(at, script);
  return out;
}
