// The page server against other programs on this computer: connections that
// idle or trickle, heads refused before their body, and a chunked body far
// over the message limit. Real sockets on loopback, with the server and a
// worker in this process, whose memory the test reads.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>
#include <thread>

#include "app/page_server.h"
#include "tests/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kPage[] = "<!DOCTYPE html><html><head><title>T</title></head><body>main page</body></html>";

long own_resident_kib() { return resident_kib(getpid()); }

// True once the server has closed `sock` (end of input or reset); false when
// it is still open after `limit`.
bool closed_within(int sock, milliseconds limit) {
  Clock::time_point until = Clock::now() + limit;
  char chunk[4096];
  while (Clock::now() < until) {
    pollfd fd = {sock, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    if (recv(sock, chunk, sizeof chunk, MSG_DONTWAIT) <= 0) return true;
  }
  return false;
}

// A worker whose "echo" command answers its argument, replying through a
// page server on a free port.
class PageServerAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core.table.commands["echo"] = [](const std::string& argument) { return argument; };
    worker = std::thread(worker_func, std::ref(core), std::ref(server), std::ref(no_cards));
    ASSERT_TRUE(server.start(0));
    std::smatch match;
    std::string url = server.url();
    ASSERT_TRUE(std::regex_match(url, match, std::regex(R"(http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32}/))")));
    port = std::stoi(match[1]);
    base = match[2];
    host = "127.0.0.1:" + std::to_string(port);
  }
  void TearDown() override {
    server.stop();
    server.join();
    stop_worker(core.queue);
    worker.join();
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    return c;
  }

  // What a browser does for one page command: loads the page, posts the
  // command and reads its reply from the stream. The reply's data, "" when
  // any step failed.
  std::string page_command(const std::string& message) {
    if (load_page() != 200) return "";
    std::string load = std::to_string(page_loads);
    auto posted = client().Post((base + "message?page=" + load).c_str(), {{"Origin", "http://" + host}},
                                message, "text/plain;charset=UTF-8");
    if (!posted || posted->status != 204) return "";
    std::string text;
    client().Get((base + "replies?page=" + load).c_str(), [&](const char* data, size_t length) {
      text.append(data, length);
      return text.find("data: ") == std::string::npos || text.find("\n\n", text.find("data: ")) == std::string::npos;
    });
    size_t data = text.find("data: ");
    if (data == std::string::npos) return "";
    return text.substr(data + 6, text.find('\n', data) - data - 6);
  }

  // Loads the page, which makes it load number `page_loads`; the status.
  int load_page() {
    auto page = client().Get(base.c_str());
    if (page && page->status == 200) ++page_loads;
    return page ? page->status : 0;
  }

  int connect() { return connect_from("127.0.0.1", port); }

  struct NoCards : CardResultSink {
    void deliver_card_result(const std::string&, std::string) override {}
  } no_cards;
  Core core;
  PageServer server{core, kPage};
  std::thread worker;
  std::string base, host;
  int port = 0;
  int page_loads = 0;
};

// 8 connections trickling a head a byte every 3 s and 64 that send nothing:
// the page still loads and a command is answered at once, and the server
// lets the idle ones go after 2 s and the trickling ones after 5 s.
TEST_F(PageServerAttackTest, IdleAndTricklingConnectionsLeaveThePageItsOwn) {
  const std::string head = "GET " + base + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
  std::vector<int> trickling, idle;
  for (int i = 0; i < 8; ++i) trickling.push_back(connect());
  for (int i = 0; i < 64; ++i) idle.push_back(connect());
  for (int sock : trickling) ASSERT_GE(sock, 0);
  for (int sock : idle) ASSERT_GE(sock, 0);
  std::atomic<bool> done{false};
  std::thread trickler([&] {
    for (size_t k = 0; !done && k < head.size(); ++k) {
      for (int sock : trickling) send(sock, &head[k], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int slice = 0; slice < 30 && !done; ++slice) std::this_thread::sleep_for(milliseconds(100));
    }
  });
  std::this_thread::sleep_for(milliseconds(300));  // every held connection has its thread

  Clock::time_point started = Clock::now();
  EXPECT_EQ(page_command("1:echo:held"), "\"1:held\"");
  auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  std::cout << "page load, post and reply beside 72 held connections: " << took.count() << " ms\n";

  for (int sock : idle) EXPECT_TRUE(closed_within(sock, milliseconds(3000))) << "an idle connection";
  for (int sock : trickling) EXPECT_TRUE(closed_within(sock, milliseconds(4000))) << "a trickling connection";
  done = true;
  trickler.join();
  for (int sock : trickling) close(sock);
  for (int sock : idle) close(sock);
  EXPECT_EQ(page_command("2:echo:after"), "\"2:after\"");
}

// Each head is answered, and the connection closed, with no byte of its
// body sent; nothing reaches the worker.
TEST_F(PageServerAttackTest, RefusalsComeBeforeTheBody) {
  ASSERT_EQ(load_page(), 200);
  const std::string message = base + "message?page=1";
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  const std::vector<Case> cases = {
      {"a post to another path", "POST " + base + "other HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 1000000\r\n", 403},
      {"a post without the secret", "POST /message?page=1 HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 1000\r\n", 403},
      {"a message over 1 MiB", "POST " + message + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 1048577\r\n", 413},
      {"a chunked message", "POST " + message + " HTTP/1.1\r\nHost: " + host + "\r\nTransfer-Encoding: chunked\r\n", 400},
      {"a foreign origin", "POST " + message + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://example.com\r\nContent-Length: 1000\r\n", 403},
      {"a foreign host", "POST " + message + " HTTP/1.1\r\nHost: example.com\r\nContent-Length: 1000\r\n", 403},
      {"a message without its length", "POST " + message + " HTTP/1.1\r\nHost: " + host + "\r\n", 411},
      {"a compressed message", "POST " + message + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Encoding: gzip\r\nContent-Length: 1000\r\n", 415},
      {"the reply stream without the secret", "GET /replies?page=1 HTTP/1.1\r\nHost: " + host + "\r\n", 403},
      {"a head over 32 KiB", "GET " + base + " HTTP/1.1\r\nHost: " + host + "\r\nCookie: " + std::string(33 << 10, 'c') + "\r\n", 431},
  };
  for (const Case& c : cases) {
    int sock = connect();
    ASSERT_GE(sock, 0);
    std::string answer = send_and_read(sock, c.head + "\r\n", 3000);
    close(sock);
    EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 80);
  }
  EXPECT_EQ(page_command("1:echo:only"), "\"1:only\"");
}

// A chunked message of 200 MiB, streamed as fast as the server takes it, is
// refused; the process grows by less than 32 MiB and the worker runs nothing.
TEST_F(PageServerAttackTest, AChunkedMessageOf200MiBIsRefusedWithoutGrowingTheProcess) {
  ASSERT_EQ(load_page(), 200);
  long before = own_resident_kib();
  ASSERT_GT(before, 0);
  int sock = connect();
  ASSERT_GE(sock, 0);
  const std::string head = "POST " + base + "message?page=1 HTTP/1.1\r\nHost: " + host +
                           "\r\nTransfer-Encoding: chunked\r\n\r\n";
  const size_t kTotal = size_t(200) << 20;
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  std::atomic<bool> done{false};
  std::thread sender([&] {
    if (send(sock, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    std::string first = "1:echo:";
    send(sock, ("7\r\n" + first + "\r\n").data(), first.size() + 5, MSG_NOSIGNAL);
    Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    size_t sent = 0;
    for (size_t offset = 0; sent < kTotal && !done && Clock::now() < until;) {
      pollfd fd = {sock, POLLOUT, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      ssize_t n = send(sock, chunk.data() + offset, chunk.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) return;
      if (n <= 0) continue;
      offset += static_cast<size_t>(n);
      if (offset == chunk.size()) {
        offset = 0;
        sent += 0x10000;
      }
    }
    if (sent >= kTotal) send(sock, "0\r\n\r\n", 5, MSG_NOSIGNAL);
  });
  std::string answer = send_and_read(sock, "", 40000);
  done = true;
  sender.join();
  close(sock);
  long after = own_resident_kib();
  EXPECT_EQ(status_of(answer), 400) << answer.substr(0, 80);
  EXPECT_LT(after - before, 32 * 1024) << "grew from " << before << " KiB to " << after << " KiB";
  EXPECT_EQ(page_command("1:echo:next"), "\"1:next\"");
}

}  // namespace
