// The server on a real loopback port, asked by cpp-httplib's client (on
// Linux, and under Wine on Windows).
#include "net/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A server with a few routes, bound to a free port and run on a thread.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("GET", "/page", [](const HttpRequest& request, HttpResponse& response) {
      response.set_header("X-Query", std::string(request.query()));
      response.set_content("the page", "text/html");
    });
    server.route("POST", "/echo", [](const HttpRequest& request, HttpResponse& response) {
      response.set_content(std::string(request.remote_address) + " " + std::string(request.body()),
                           "text/plain");
    });
  }
  void TearDown() override {
    server.stop();
    if (runner.joinable()) runner.join();
  }
  void start() {
    port = server.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    runner = std::thread([this] { server.run(); });
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    return c;
  }

  HttpServer server;
  std::thread runner;
  int port = 0;
};

TEST_F(HttpServerTest, RequestsGoToTheRouteOfTheirMethodAndPath) {
  start();
  struct Case {
    const char *method, *target;
    int status;
    const char *body, *content_type;
  } cases[] = {
      {"GET", "/page?a=1", 200, "the page", "text/html"},
      {"HEAD", "/page", 200, "", "text/html"},
      {"POST", "/echo", 200, "127.0.0.1 sent", "text/plain"},
      {"POST", "/page", 404, R"({"error":"Not Found"})", "application/json"},
      {"GET", "/echo", 404, R"({"error":"Not Found"})", "application/json"},
      {"GET", "/page/", 404, R"({"error":"Not Found"})", "application/json"},
      {"GET", "/Page", 404, R"({"error":"Not Found"})", "application/json"},
      {"PUT", "/page", 404, R"({"error":"Not Found"})", "application/json"},
  };
  auto http = client();
  http.set_keep_alive(true);  // every case on one connection
  for (const Case& c : cases) {
    httplib::Request request;
    request.method = c.method;
    request.path = c.target;
    if (request.method != "GET" && request.method != "HEAD") request.body = "sent";
    auto res = http.send(request);
    ASSERT_TRUE(res) << c.method << " " << c.target;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(res->body, c.body) << c.method << " " << c.target;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type) << c.method << " " << c.target;
  }
  EXPECT_EQ(http.Get("/page?x=y&z")->get_header_value("X-Query"), "x=y&z");
}

TEST_F(HttpServerTest, TheFallbackAnswersWhatNoRouteTakes) {
  server.set_fallback([](const HttpRequest&, HttpResponse& response) {
    response.status = 403;
    response.set_content("Forbidden", "text/plain");
  });
  start();
  auto res = client().Get("/elsewhere");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(res->body, "Forbidden");
}

TEST_F(HttpServerTest, AListeningPortIsNotSharedAndAServerBindsOnce) {
  start();
  HttpServer other;
  EXPECT_EQ(other.bind("127.0.0.1", port), 0);
  EXPECT_EQ(server.bind("127.0.0.1", 0), 0);
  EXPECT_EQ(other.bind("not an address", 0), 0);
  EXPECT_GT(other.bind("127.0.0.1", 0), 0);
}

// A stop ends the accepting and every connection's wait, however long the
// connection's limits would let it idle.
TEST_F(HttpServerTest, StopEndsRunWhileAConnectionIdles) {
  ConnectionLimits patient;
  patient.idle = std::chrono::seconds(60);
  server.set_limits(patient);
  start();
  auto http = client();
  http.set_keep_alive(true);
  ASSERT_TRUE(http.Get("/page"));
  for (int i = 0; i < 500 && !server.is_listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(server.is_listening());
  Clock::time_point stopped = Clock::now();
  server.stop();
  runner.join();
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(2));
  EXPECT_FALSE(server.is_listening());
  EXPECT_FALSE(client().Get("/page"));
}

TEST(HttpServer, AStopBeforeRunMakesRunReturnAtOnce) {
  HttpServer server;
  ASSERT_GT(server.bind("127.0.0.1", 0), 0);
  server.stop();
  Clock::time_point started = Clock::now();
  server.run();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
  HttpServer unbound;
  unbound.run();  // nothing to serve
}

}  // namespace
