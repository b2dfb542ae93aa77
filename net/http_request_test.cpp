#include "net/http_request.h"

#include <gtest/gtest.h>

namespace {

// Parses `head` followed by `body`.
void parse(HttpRequest& request, const std::string& head, const std::string& body = "") {
  request.parse_head(head + body, head.size());
}

TEST(HttpRequest, TheRequestLineSplitsIntoItsParts) {
  struct Case {
    const char* line;
    const char *method, *target, *path, *query;
  } cases[] = {
      {"GET /placing HTTP/1.1", "GET", "/placing", "/placing", ""},
      {"GET /health?probe=1 HTTP/1.1", "GET", "/health?probe=1", "/health", "probe=1"},
      {"POST /s/message?page=7&x=1 HTTP/1.0", "POST", "/s/message?page=7&x=1", "/s/message", "page=7&x=1"},
      {"GET /a#frag HTTP/1.1", "GET", "/a#frag", "/a", ""},
      {"GET /a?b=1#frag HTTP/1.1", "GET", "/a?b=1#frag", "/a", "b=1"},
      {"GET /a%2Fb HTTP/1.1", "GET", "/a%2Fb", "/a%2Fb", ""},  // never decoded
  };
  for (const Case& c : cases) {
    HttpRequest request;
    parse(request, std::string(c.line) + "\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(request.well_formed()) << c.line;
    EXPECT_EQ(request.method(), c.method) << c.line;
    EXPECT_EQ(request.target(), c.target) << c.line;
    EXPECT_EQ(request.path(), c.path) << c.line;
    EXPECT_EQ(request.query(), c.query) << c.line;
  }
}

TEST(HttpRequest, HeadsThatAreNotHttpAreTold) {
  for (const char* head : {"GET /a HTTP/1.1\r\n\r\n", "GET /a HTTP/1.0\r\nX-A:\r\n\r\n"}) {
    HttpRequest request;
    parse(request, head);
    EXPECT_TRUE(request.well_formed()) << head;
  }
  for (const char* head : {"\r\n\r\n", "GET\r\n\r\n", "GET /a\r\n\r\n", "GET /a HTTP/2\r\n\r\n",
                           "GET  /a HTTP/1.1\r\n\r\n", "GET /a HTTP/1.1 x\r\n\r\n", " /a HTTP/1.1\r\n\r\n",
                           "GET /a HTTP/1.1\r\nX-A b\r\n\r\n", "GET /a HTTP/1.1\r\n: b\r\n\r\n",
                           "GET /a HTTP/1.1\r\nX-A : b\r\n\r\n", "GET /a HTTP/1.1\r\nX-A: b\r\n\tc\r\n\r\n",
                           "no line end"}) {
    HttpRequest request;
    parse(request, head);
    EXPECT_FALSE(request.well_formed()) << head;
  }
}

TEST(HttpRequest, HeadersAreFoundByNameInAnyCaseAndTrimmed) {
  HttpRequest request;
  parse(request,
        "POST /api/x HTTP/1.1\r\nHost: 127.0.0.1\r\nx-judges-code: \t 1234 \r\nX-Judges-Code: 99\r\n"
        "Content-Length: 5\r\nEmpty:\r\n\r\n",
        "hello");
  EXPECT_EQ(request.header_lines(), 5u);
  EXPECT_EQ(request.header("X-JUDGES-CODE"), "1234");  // the first of two
  EXPECT_EQ(request.header_count("x-judges-code"), 2u);
  EXPECT_EQ(request.header("host"), "127.0.0.1");
  EXPECT_EQ(request.header("Empty"), "");
  EXPECT_EQ(request.header_count("Empty"), 1u);
  EXPECT_EQ(request.header("Origin"), "");
  EXPECT_EQ(request.header_count("Origin"), 0u);
  EXPECT_EQ(request.body(), "hello");
}

TEST(HttpRequest, QueryValuesAreFoundByExactName) {
  HttpRequest request;
  parse(request, "GET /r?page=12&pages=3&flag&empty=&page=9 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(request.query_value("page"), "12");
  EXPECT_EQ(request.query_value("pages"), "3");
  EXPECT_EQ(request.query_value("flag"), "");
  EXPECT_EQ(request.query_value("empty"), "");
  EXPECT_EQ(request.query_value("pag"), "");
  EXPECT_EQ(request.query_value("missing"), "");
}

TEST(HttpRequest, KeepingTheConnectionFollowsVersionAndConnectionHeader) {
  struct Case {
    const char *version, *connection;
    bool keeps;
  } cases[] = {
      {"HTTP/1.1", nullptr, true},       {"HTTP/1.1", "close", false},
      {"HTTP/1.1", "Close", false},      {"HTTP/1.1", "keep-alive", true},
      {"HTTP/1.0", nullptr, false},      {"HTTP/1.0", "Keep-Alive", true},
      {"HTTP/1.0", "close", false},
  };
  for (const Case& c : cases) {
    std::string head = std::string("GET / ") + c.version + "\r\n";
    if (c.connection) head += std::string("Connection: ") + c.connection + "\r\n";
    HttpRequest request;
    parse(request, head + "\r\n");
    EXPECT_EQ(request.keeps_alive(), c.keeps) << head;
  }
}

// Bytes that arrived behind the request belong to the next one.
TEST(HttpRequest, SplitOffKeepsTheRequestAndGivesBackTheRest) {
  HttpRequest request;
  std::string head = "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\n";
  parse(request, head, "abcGET /next");
  EXPECT_EQ(request.split_off(head.size() + 3), "GET /next");
  EXPECT_EQ(request.body(), "abc");
  EXPECT_EQ(request.split_off(head.size() + 3), "");
  EXPECT_EQ(request.split_off(0), "abc");  // never into the head
  EXPECT_EQ(request.text(), head);
}

}  // namespace
