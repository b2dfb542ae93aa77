#include "net/guarded_connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One answer as it came back: its status, its head and its body.
struct Answer {
  int status = 0;
  std::string head, body;
};

// Splits what a connection wrote into its answers (each framed by its
// Content-Length, or chunked); what cannot be read ends the list.
std::vector<Answer> answers_in(const std::string& text) {
  std::vector<Answer> answers;
  size_t at = 0;
  while (at < text.size()) {
    size_t head_end = text.find("\r\n\r\n", at);
    if (head_end == std::string::npos || text.compare(at, 9, "HTTP/1.1 ") != 0) break;
    Answer answer;
    answer.status = std::stoi(text.substr(at + 9, 3));
    answer.head = text.substr(at, head_end + 4 - at);
    at = head_end + 4;
    size_t length = answer.head.find("Content-Length: ");
    if (length != std::string::npos) {
      size_t bytes = std::stoul(answer.head.substr(length + 16));
      answer.body = text.substr(at, bytes);
      at += bytes;
    } else {
      for (;;) {  // chunked
        size_t line_end = text.find("\r\n", at);
        if (line_end == std::string::npos) return answers;
        size_t bytes = std::stoul(text.substr(at, line_end - at), nullptr, 16);
        answer.body += text.substr(line_end + 2, bytes);
        at = line_end + 2 + bytes + 2;
        if (bytes == 0) break;
      }
    }
    answers.push_back(answer);
  }
  return answers;
}

bool has_line(const Answer& answer, const std::string& line) {
  return answer.head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// One connection served on a socket pair with short limits; the handler
// records every request it is handed and answers "ok" (or what `answer`
// makes of it).
class GuardedConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    limits.idle = milliseconds(200);
    limits.whole_request = milliseconds(400);
    limits.write = milliseconds(400);
    limits.max_requests = 3;
  }
  void TearDown() override {
    if (server.joinable()) server.join();
    close(fds[0]);
  }
  void serve() {
    server = std::thread([this] {
      serve_guarded_connection(fds[1], "", limits, stop, [this](const HttpRequest& request, HttpResponse& response) {
        requests.push_back(request.text());
        bodies.push_back(std::string(request.body()));
        if (answer) answer(request, response);
        else response.set_content("ok\n", "text/plain");
      });
      ended = Clock::now();
    });
  }
  void send_text(const std::string& text) {
    ASSERT_EQ(send(fds[0], text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // Everything the server writes until it closes (or 5 s pass).
  std::string read_to_end() {
    std::string all;
    char chunk[4096];
    Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      pollfd fd = {fds[0], POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) {
        if (Clock::now() > until) return all + "[still open]";
        continue;
      }
      ssize_t n = recv(fds[0], chunk, sizeof chunk, 0);
      if (n <= 0) return all;
      all.append(chunk, static_cast<size_t>(n));
    }
  }

  int fds[2] = {-1, -1};
  ConnectionLimits limits;
  StopSignal stop;
  std::thread server;
  std::vector<std::string> requests, bodies;
  HttpHandler answer;
  Clock::time_point ended;
};

const char kGet[] = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const char kPost[] = "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";

TEST_F(GuardedConnectionTest, PipelinedRequestsArriveOneByOneAndTheLastAllowedEndsIt) {
  serve();
  send_text(std::string(kPost) + kGet + kGet + kGet);
  std::vector<Answer> answers = answers_in(read_to_end());
  ASSERT_EQ(answers.size(), 3u);
  for (const Answer& answer : answers) {
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "ok\n");
    EXPECT_TRUE(has_line(answer, "Content-Type: text/plain")) << answer.head;
  }
  EXPECT_TRUE(has_line(answers[0], "Keep-Alive: timeout=0, max=3")) << answers[0].head;
  EXPECT_FALSE(has_line(answers[1], "Connection: close"));
  EXPECT_TRUE(has_line(answers[2], "Connection: close")) << answers[2].head;
  EXPECT_EQ(requests, (std::vector<std::string>{kPost, kGet, kGet}));
  EXPECT_EQ(bodies, (std::vector<std::string>{"hello", "", ""}));
}

TEST_F(GuardedConnectionTest, ARequestInPiecesWithinTheDeadlineIsServedWhole) {
  serve();
  std::string post = kPost;
  for (size_t i = 0; i < post.size(); i += 7) {
    send_text(post.substr(i, 7));
    std::this_thread::sleep_for(milliseconds(5));
  }
  shutdown(fds[0], SHUT_WR);
  std::vector<Answer> answers = answers_in(read_to_end());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "ok\n");
  EXPECT_EQ(requests, std::vector<std::string>{kPost});
}

// A request trickling in byte by byte is cut off at its deadline however
// often bytes come; idle and stopped connections close too.
TEST_F(GuardedConnectionTest, TrickleIdleAndStopEndTheConnection) {
  serve();
  Clock::time_point started = Clock::now();
  std::string head = "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  for (int i = 0; i < 100 && send(fds[0], &head[i % head.size()], 1, MSG_NOSIGNAL) == 1; ++i)
    std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(read_to_end(), "");
  server.join();
  EXPECT_LT(ended - started, milliseconds(1500));
  EXPECT_GE(ended - started, limits.whole_request);
  EXPECT_TRUE(requests.empty());
}

// With a head deadline shorter than the whole request's, a head still
// coming is cut off at it, while a body may take the rest of the time.
TEST_F(GuardedConnectionTest, TheHeadHasADeadlineOfItsOwn) {
  limits.head = milliseconds(300);
  limits.whole_request = milliseconds(1500);
  serve();
  std::string post = kPost;
  size_t body = post.find("\r\n\r\n") + 4;
  send_text(post.substr(0, body));
  std::this_thread::sleep_for(milliseconds(600));
  send_text(post.substr(body));
  shutdown(fds[0], SHUT_WR);
  EXPECT_EQ(answers_in(read_to_end()).size(), 1u);
  server.join();
  EXPECT_EQ(requests, std::vector<std::string>{kPost});

  requests.clear();
  close(fds[0]);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  serve();
  Clock::time_point started = Clock::now();
  std::string head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  for (int i = 0; i < 60 && send(fds[0], &head[i % head.size()], 1, MSG_NOSIGNAL) == 1; ++i)
    std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(read_to_end(), "");
  server.join();
  EXPECT_GE(ended - started, limits.head);
  EXPECT_LT(ended - started, milliseconds(1000));
  EXPECT_TRUE(requests.empty());
}

// The limits' rules are the ones checked: a route they refuse is answered
// before its body and never reaches the runner.
TEST_F(GuardedConnectionTest, TheLimitsRulesAreChecked) {
  limits.rules.allows = [](std::string_view method, std::string_view) { return method == "GET"; };
  serve();
  send_text("POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n");
  std::string answer = read_to_end();
  EXPECT_EQ(answer.substr(0, 22), "HTTP/1.1 403 Forbidden");
  EXPECT_TRUE(requests.empty());
}

TEST_F(GuardedConnectionTest, AnIdleConnectionClosesAfterTheIdleLimit) {
  serve();
  send_text(kGet);
  Clock::time_point answered = Clock::now();
  EXPECT_EQ(answers_in(read_to_end()).size(), 1u);
  server.join();
  EXPECT_GE(ended - answered, milliseconds(150));
  EXPECT_LT(ended - answered, milliseconds(1500));
}

TEST_F(GuardedConnectionTest, TheStopEndsAWaitAtOnce) {
  limits.idle = limits.whole_request = std::chrono::seconds(30);
  serve();
  send_text("GET /health HTTP/1.1\r\n");
  std::this_thread::sleep_for(milliseconds(50));
  Clock::time_point stopped = Clock::now();
  stop.raise();
  EXPECT_EQ(read_to_end(), "");
  server.join();
  EXPECT_LT(ended - stopped, milliseconds(1000));
  EXPECT_TRUE(stop.raised());
}

// Heads that break a limit are answered with their refusal and closed; the
// runner never sees them.
TEST_F(GuardedConnectionTest, RefusedHeadsAreAnsweredAndClosed) {
  serve();
  std::string endless = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  while (endless.size() < 9000) endless += "X-Filler: " + std::string(100, 'a') + "\r\n";
  send_text(endless);
  std::string answer = read_to_end();
  EXPECT_EQ(answer.rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), R"({"error":"Request Header Fields Too Large"})");
  EXPECT_TRUE(requests.empty());
}

TEST_F(GuardedConnectionTest, TheRefusalReachesAPeerStillSending) {
  serve();
  send_text("POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
  // The peer goes on sending its body meanwhile.
  std::thread sender([this] {
    std::string chunk = "1000\r\n" + std::string(4096, 'x') + "\r\n";
    for (int i = 0; i < 64; ++i)
      if (send(fds[0], chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
  });
  std::string answer = read_to_end();
  sender.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
  EXPECT_TRUE(requests.empty());
}

// A client that asks to close, or speaks HTTP/1.0 without asking to keep
// the connection, gets its answer and the close; a request behind it is
// never read.
TEST_F(GuardedConnectionTest, AClientThatDoesNotKeepTheConnectionIsAnsweredAndClosed) {
  for (const char* first : {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                            "GET /a HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"}) {
    SCOPED_TRACE(first);
    requests.clear();
    serve();
    send_text(std::string(first) + kGet);
    std::vector<Answer> answers = answers_in(read_to_end());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(has_line(answers[0], "Connection: close"));
    server.join();
    EXPECT_EQ(requests.size(), 1u);
    close(fds[0]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  }
}

// HEAD gets the head a GET would get, its length included, and no body.
TEST_F(GuardedConnectionTest, AHeadRequestIsAnsweredWithTheHeadAlone) {
  serve();
  send_text(std::string("HEAD /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + kGet);
  std::string text = read_to_end();
  size_t head_end = text.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << text;
  EXPECT_NE(text.substr(0, head_end).find("Content-Length: 3"), std::string::npos) << text;
  std::vector<Answer> rest = answers_in(text.substr(head_end + 4));
  ASSERT_EQ(rest.size(), 1u) << text;
  EXPECT_EQ(rest[0].body, "ok\n");
}

TEST_F(GuardedConnectionTest, ARequestThatIsNotHttpIsRefused) {
  serve();
  send_text("HELLO THERE\r\nHost: 127.0.0.1\r\n\r\n");
  std::string answer = read_to_end();
  EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
  EXPECT_TRUE(requests.empty());
}

// A handler that throws answers 500 and ends the connection; nothing
// behind the request reaches it.
TEST_F(GuardedConnectionTest, AFailingHandlerAnswersInternalErrorAndCloses) {
  answer = [](const HttpRequest&, HttpResponse& response) {
    response.set_content("half", "text/plain");
    throw std::runtime_error("broken");
  };
  serve();
  send_text(std::string(kGet) + kGet);
  std::vector<Answer> answers = answers_in(read_to_end());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(answers[0].body, R"({"error":"Internal server error"})");
  EXPECT_TRUE(has_line(answers[0], "Connection: close"));
  EXPECT_EQ(requests.size(), 1u);
}

// A streamed answer goes out chunk by chunk as the provider writes, ends
// with the last chunk when the provider says so, and closes the connection.
TEST_F(GuardedConnectionTest, AStreamedAnswerIsChunkedAndEndsTheConnection) {
  answer = [](const HttpRequest&, HttpResponse& response) {
    response.content_type = "text/event-stream";
    int written = 0;
    response.stream = [written](StreamSink& sink) mutable {
      return sink.write("piece " + std::to_string(++written) + "\n") && written < 3;
    };
  };
  serve();
  send_text(std::string(kGet) + kGet);
  std::vector<Answer> answers = answers_in(read_to_end());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "piece 1\npiece 2\npiece 3\n");
  EXPECT_TRUE(has_line(answers[0], "Transfer-Encoding: chunked"));
  EXPECT_TRUE(has_line(answers[0], "Content-Type: text/event-stream"));
  EXPECT_TRUE(has_line(answers[0], "Connection: close"));
  EXPECT_EQ(requests.size(), 1u);
}

TEST(ConnectionCounter, EachSourceHasItsOwnLimit) {
  ConnectionCounter counter(2);
  EXPECT_TRUE(counter.enter("127.0.0.2"));
  EXPECT_TRUE(counter.enter("127.0.0.2"));
  EXPECT_FALSE(counter.enter("127.0.0.2"));
  EXPECT_TRUE(counter.enter("127.0.0.3"));
  counter.leave("127.0.0.2");
  EXPECT_TRUE(counter.enter("127.0.0.2"));
  EXPECT_FALSE(counter.enter("127.0.0.2"));
}

}  // namespace
