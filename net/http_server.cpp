#include "net/http_server.h"

#include "net/connection_socket.h"

namespace {

void answer_not_found(const HttpRequest&, HttpResponse& response) {
  response.status = 404;
  response.set_content(R"({"error":"Not Found"})", "application/json");
}

}  // namespace

HttpServer::HttpServer(ServerSettings settings)
    : settings_(std::move(settings)),
      fallback_(answer_not_found),
      per_source_(settings_.connections_per_source) {}

HttpServer::~HttpServer() {
  stop();
  if (listener_ != kNoSocket) close_listening_socket(listener_);
}

void HttpServer::route(std::string method, std::string path, HttpHandler handler) {
  routes_.push_back({std::move(method), std::move(path), std::move(handler)});
}

void HttpServer::set_fallback(HttpHandler handler) { fallback_ = std::move(handler); }

void HttpServer::set_limits(ConnectionLimits limits) { settings_.limits = std::move(limits); }

int HttpServer::bind(const std::string& address, int port) {
  if (listener_ != kNoSocket || !sockets_.started()) return 0;
  int bound = 0;
  listener_ = open_listener(address, port, settings_.backlog, &bound);
  return listener_ == kNoSocket ? 0 : bound;
}

void HttpServer::stop() { stop_.raise(); }

void HttpServer::dispatch(const HttpRequest& request, HttpResponse& response) const {
  std::string_view method = request.method() == "HEAD" ? std::string_view("GET") : request.method();
  for (const Route& route : routes_) {
    if (route.method == method && route.path == request.path()) {
      route.handler(request, response);
      return;
    }
  }
  fallback_(request, response);
}

void HttpServer::serve_connections() {
  const HttpHandler handler = [this](const HttpRequest& request, HttpResponse& response) {
    dispatch(request, response);
  };
  for (;;) {
    Accepted connection;
    {
      std::unique_lock<std::mutex> lock(accepted_mutex_);
      accepted_cond_.wait(lock, [this] { return closing_ || !accepted_.empty(); });
      if (accepted_.empty()) return;  // closing, and nothing left to serve
      connection = std::move(accepted_.front());
      accepted_.pop_front();
    }
    serve_guarded_connection(connection.sock, connection.peer, settings_.limits, stop_, handler);
    if (settings_.connections_per_source > 0) per_source_.leave(connection.peer);
  }
}

void HttpServer::accept_connections() {
  while (!stop_.raised()) {
    SocketHandle sock = accept_connection(listener_, stop_.fd());
    if (sock == kNoSocket) return;
    std::string peer = peer_address(sock);
    if (settings_.connections_per_source > 0 && !per_source_.enter(peer)) {
      connection_socket::close_connection(sock);
      continue;
    }
    connection_socket::set_no_delay(sock);
    {
      std::lock_guard<std::mutex> lock(accepted_mutex_);
      accepted_.push_back({sock, std::move(peer)});
    }
    accepted_cond_.notify_one();
  }
}

void HttpServer::run() {
  if (listener_ == kNoSocket || stop_.raised()) return;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < settings_.threads; ++i) threads.emplace_back([this] { serve_connections(); });
  listening_ = true;
  accept_connections();
  listening_ = false;
  close_listening_socket(listener_);
  listener_ = kNoSocket;
  {
    std::lock_guard<std::mutex> lock(accepted_mutex_);
    closing_ = true;
  }
  accepted_cond_.notify_all();
  for (std::thread& thread : threads) thread.join();
}
