#include "net/request_guard.h"

#include <gtest/gtest.h>

namespace {

std::string head(const std::string& request_line, const std::vector<std::string>& headers) {
  std::string text = request_line + "\r\n";
  for (const std::string& header : headers) text += header + "\r\n";
  return text + "\r\n";
}

TEST(RequestGuard, RefusesWhatTheCardServerWillNotRead) {
  const std::string post = "POST /api/save_card_placing HTTP/1.1";
  const std::string get = "GET /placing HTTP/1.1";
  const std::string host = "Host: 192.168.1.20:56780";
  std::vector<std::string> many(51, "X-A: b");
  many.insert(many.begin(), host);
  std::vector<std::string> fifty(49, "X-A: b");
  fifty.insert(fifty.begin(), host);
  struct Case {
    const char* what;
    std::string head;
    int status;
    const char* body;
    size_t body_bytes;
  } cases[] = {
      {"honest post", head(post, {host, "Content-Length: 12", "Origin: http://192.168.1.20:56780"}),
       0, "", 12},
      {"honest get", head(get, {host}), 0, "", 0},
      {"fifty header lines", head(get, fifty), 0, "", 0},
      {"loopback and localhost", head(get, {"host: LOCALHOST"}), 0, "", 0},
      {"ipv6 literal", head(get, {"Host: [::1]:56780", "Origin: http://[::1]:56780"}), 0, "", 0},
      {"largest body", head(post, {host, "Content-Length: 4096"}), 0, "", 4096},
      {"no length", head(post, {host}), 411, R"({"error":"Length Required"})", 0},
      {"chunked", head(post, {host, "Transfer-Encoding: chunked"}), 400, R"({"error":"Bad Request"})", 0},
      {"chunked and length", head(post, {host, "Content-Length: 3", "transfer-encoding: chunked"}),
       400, R"({"error":"Bad Request"})", 0},
      {"two lengths", head(post, {host, "Content-Length: 3", "Content-Length: 4"}), 400,
       R"({"error":"Bad Request"})", 0},
      {"signed length", head(post, {host, "Content-Length: -1"}), 400, R"({"error":"Bad Request"})", 0},
      {"gzip", head(post, {host, "Content-Length: 3", "Content-Encoding: gzip"}), 415,
       R"({"error":"Unsupported Media Type"})", 0},
      {"too long", head(post, {host, "Content-Length: 4097"}), 413, R"({"error":"Payload Too Large"})", 0},
      {"huge", head(post, {host, "Content-Length: 99999999999"}), 400, R"({"error":"Bad Request"})", 0},
      {"51 header lines", head(get, many), 431, R"({"error":"Request Header Fields Too Large"})", 0},
      {"8 KiB", head(get, {host, "X-Big: " + std::string(8192, 'a')}), 431,
       R"({"error":"Request Header Fields Too Large"})", 0},
      {"name as host", head(post, {"Host: evil.example", "Content-Length: 3"}), 403,
       R"({"error":"Forbidden"})", 0},
      {"name with port", head(get, {"Host: evil.example:56780"}), 403, R"({"error":"Forbidden"})", 0},
      {"no host", head(get, {}), 403, R"({"error":"Forbidden"})", 0},
      {"two hosts", head(get, {host, "Host: 127.0.0.1"}), 400, R"({"error":"Bad Request"})", 0},
      {"foreign origin", head(post, {host, "Content-Length: 3", "Origin: http://evil.example"}), 403,
       R"({"error":"Forbidden"})", 0},
      {"origin of another port", head(get, {host, "Origin: http://192.168.1.20:8080"}), 403,
       R"({"error":"Forbidden"})", 0},
      {"null origin", head(get, {host, "Origin: null"}), 403, R"({"error":"Forbidden"})", 0},
      {"not a request line", head("HELLO", {host}), 400, R"({"error":"Bad Request"})", 0},
      {"another protocol", head("GET /placing HTTP/2.0", {host}), 400, R"({"error":"Bad Request"})", 0},
      {"a space in the target", head("GET /a b HTTP/1.1", {host}), 400, R"({"error":"Bad Request"})", 0},
      {"a line without a colon", head(get, {host, "X-A b"}), 400, R"({"error":"Bad Request"})", 0},
      {"a folded line", head(get, {host, "X-A: b", " c"}), 400, R"({"error":"Bad Request"})", 0},
      {"HTTP/1.0", head("GET /placing HTTP/1.0", {host}), 0, "", 0},
  };
  for (const Case& c : cases) {
    HeadVerdict verdict = check_request_head(c.head);
    EXPECT_EQ(verdict.refusal.status, c.status) << c.what;
    EXPECT_EQ(verdict.refusal.body, c.body) << c.what;
    if (!verdict.refusal) {
      EXPECT_EQ(verdict.body_bytes, c.body_bytes) << c.what;
    }
  }
}

// Another server's rules: one exact Host, its own routes and limits; the
// framing refusals stay.
TEST(RequestGuard, RefusesWhatAServerOfItsOwnRulesWillNotRead) {
  RequestRules rules;
  rules.host = "127.0.0.1:8080";
  rules.max_head_bytes = 16384;
  rules.max_header_lines = 60;
  rules.max_body_bytes = 1 << 20;
  rules.allows = [](std::string_view method, std::string_view path) {
    return (method == "GET" && path == "/s/") || (method == "POST" && path == "/s/message");
  };
  const std::string host = "Host: 127.0.0.1:8080";
  const std::string post = "POST /s/message?page=1 HTTP/1.1";
  std::vector<std::string> sixty(59, "X-A: b"), many(61, "X-A: b");
  sixty.insert(sixty.begin(), host);
  many.insert(many.begin(), host);
  struct Case {
    const char* what;
    std::string head;
    int status;
    size_t body_bytes;
  } cases[] = {
      {"the page", head("GET /s/ HTTP/1.1", {host}), 0, 0},
      {"a message with a query", head(post, {host, "Content-Length: 1048576", "Origin: http://127.0.0.1:8080"}), 0, 1 << 20},
      {"a message over the limit", head(post, {host, "Content-Length: 1048577"}), 413, 0},
      {"a chunked message", head(post, {host, "Transfer-Encoding: chunked"}), 400, 0},
      {"no length", head(post, {host}), 411, 0},
      {"another path", head("GET /s/other HTTP/1.1", {host}), 403, 0},
      {"the path without its slash", head("GET /s HTTP/1.1", {host}), 403, 0},
      {"another method", head("PUT /s/message HTTP/1.1", {host, "Content-Length: 1"}), 403, 0},
      {"an absolute target", head("GET http://127.0.0.1:8080/s/ HTTP/1.1", {host}), 403, 0},
      {"localhost", head("GET /s/ HTTP/1.1", {"Host: localhost:8080"}), 403, 0},
      {"no port", head("GET /s/ HTTP/1.1", {"Host: 127.0.0.1"}), 403, 0},
      {"another port's origin", head(post, {host, "Content-Length: 1", "Origin: http://127.0.0.1:8081"}), 403, 0},
      {"a head of 12 KiB", head("GET /s/ HTTP/1.1", {host, "Cookie: " + std::string(12288, 'c')}), 0, 0},
      {"a head over 16 KiB", head("GET /s/ HTTP/1.1", {host, "Cookie: " + std::string(16384, 'c')}), 431, 0},
      {"sixty header lines", head("GET /s/ HTTP/1.1", sixty), 0, 0},
      {"61 header lines", head("GET /s/ HTTP/1.1", many), 431, 0},
  };
  for (const Case& c : cases) {
    HeadVerdict verdict = check_request_head(c.head, rules);
    EXPECT_EQ(verdict.refusal.status, c.status) << c.what;
    if (!verdict.refusal) {
      EXPECT_EQ(verdict.body_bytes, c.body_bytes) << c.what;
    }
  }
}

TEST(RequestGuard, HostsThatNameThisServerByAddress) {
  for (const char* host : {"127.0.0.1", "192.168.1.20:56780", "localhost", "localhost:1",
                           "[::1]", "[fe80::1]:56780", "10.0.0.255:65535"})
    EXPECT_TRUE(is_address_host(host)) << host;
  for (const char* host : {"", "evil.example", "127.0.0.1.nip.io", "127.1", "1.2.3.4:", "1.2.3.4:x",
                           "1.2.3.4:123456", "[::1", "::1", "[::1]x", "localhost.evil", "0x7f.0.0.1",
                           "[evil]"})
    EXPECT_FALSE(is_address_host(host)) << host;
}

}  // namespace
