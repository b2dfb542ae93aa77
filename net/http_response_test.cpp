#include "net/http_response.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpResponse, TheHeadSaysHowTheBodyIsFramedAndWhatBecomesOfTheConnection) {
  HttpResponse page;
  page.set_header("Cache-Control", "no-store");
  page.set_content("true", "text/plain");
  HttpResponse empty;
  empty.status = 204;
  HttpResponse untyped;
  untyped.status = 404;
  untyped.body = "x";
  HttpResponse stream;
  stream.content_type = "text/event-stream";
  stream.stream = [](StreamSink&) { return false; };
  struct Case {
    const char* what;
    const HttpResponse& response;
    bool close;
    const char* head;
  } cases[] = {
      {"a body kept alive", page, false,
       "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n"
       "Keep-Alive: timeout=2, max=100\r\n\r\n"},
      {"a body, closing", page, true,
       "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n"
       "Connection: close\r\n\r\n"},
      {"no body", empty, false, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nKeep-Alive: timeout=2, max=100\r\n\r\n"},
      {"a body without a type", untyped, true,
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 1\r\nConnection: close\r\n\r\n"},
      {"a stream", stream, true,
       "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(response_head(c.response, c.close, "timeout=2, max=100"), c.head) << c.what;
}

TEST(HttpResponse, ChunksCarryTheirLengthInHex) {
  EXPECT_EQ(chunk_of("data: 1\n\n"), "9\r\ndata: 1\n\n\r\n");
  EXPECT_EQ(chunk_of(std::string(300, 'x')), "12c\r\n" + std::string(300, 'x') + "\r\n");
  EXPECT_EQ(chunk_of(""), "0\r\n\r\n");
}

}  // namespace
