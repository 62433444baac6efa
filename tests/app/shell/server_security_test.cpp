// Only the program's own pages reach the server: Host, the launch secrets, Origin, no CORS.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/shell/embedded_assets.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/captured_log.h"

namespace quillory::testing {
namespace {

namespace http = boost::beast::http;

// Turns down whatever command arrives. The tests here stop at HTTP answers and the WebSocket
// handshake, so no call needs a real dispatcher.
bool no_dispatch(shell::InvokedCall) { return false; }

// A raw connection to the server, for what a client that is not a browser sends; -1 on failure.
int loopback_connected(std::uint16_t port) {
  // The caller owns the descriptor it gets back and must close it itself.
  const int raw = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  // Port and address go into the structure in network byte order, hence htons here and htonl
  // below.
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (raw >= 0 && ::connect(raw, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) return raw;
  // A socket that opened but could not connect is closed here, so a result of -1 leaves no
  // descriptor behind.
  if (raw >= 0) ::close(raw);
  return -1;
}

// GoogleTest builds this fixture anew for each test, so each one talks to its own server with its
// own port and tokens.
class ServerSecurityTest : public ::testing::Test {
 protected:
  // Appends the query itself, so the path must not bring one: "/splash" becomes
  // "/splash?token=...".
  std::string with_token(const std::string& path) const { return path + "?token=" + fixture.main_token(); }
  std::string port_text() const { return std::to_string(fixture.port()); }

  ServerFixture fixture{&no_dispatch};
};

TEST_F(ServerSecurityTest, HostMustNameTheLoopbackServerItself) {
  const std::string port = port_text();
  // A valid port that is surely not the server's: 4321 gives 4322, while 65535 wraps to 1 because
  // 65536 is no port.
  const std::string other_port = std::to_string(fixture.port() == 65535 ? 1 : fixture.port() + 1);
  // Appending "0" turns port 4321 into 43210, which a comparison of the leading characters alone
  // would let through. A Host without a port is refused too, even with the right address.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200},        {"LocalHost:" + port, 200},
      {"evil.example:" + port, 403}, {"127.0.0.1:" + other_port, 403}, {"127.0.0.1", 403},
      {"", 403},                   {"127.0.0.1:" + port + "0", 403}, {"[::1]:" + port, 403},
  };
  for (const auto& [host, status] : cases) {
    // The token is valid in each request, so Host alone decides between 200 and 403. The empty
    // host is still a present optional, so http_request sends it as it is instead of filling in
    // its default.
    EXPECT_EQ(http_request(fixture.port(), http::verb::get, with_token("/"), {}, host).status, status) << host;
  }
}

TEST_F(ServerSecurityTest, AWindowTokenEarnsTheSessionCookieThatLaterRequestsCarry) {
  EXPECT_EQ(http_get(fixture.port(), "/").status, 403u);
  EXPECT_EQ(http_get(fixture.port(), "/?token=" + std::string(64, '0')).status, 403u);
  EXPECT_EQ(http_get(fixture.port(), "/?token=" + fixture.server->tokens().session_secret).status, 403u)
      << "the cookie's secret is no window token";

  const HttpAnswer page = http_get(fixture.port(), with_token("/"));
  ASSERT_EQ(page.status, 200u);
  const std::string cookie = page.header("set-cookie");
  const std::string name = "quillory_session_" + port_text();
  // rfind with position 0 can match only at the start, so this checks that the cookie begins with
  // the name, the secret and a semicolon.
  EXPECT_EQ(cookie.rfind(name + "=" + fixture.server->tokens().session_secret + ";", 0), 0u) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

  // Keeps just name=value, the part a browser sends back, and drops the attributes after the first
  // semicolon. An unrelated cookie goes in front of it below, so the server has to find its own
  // among several.
  const std::string pair = cookie.substr(0, cookie.find(';'));
  const HttpAnswer icon = http_get(fixture.port(), "/favicon.svg", {{"Cookie", "other=1; " + pair}});
  EXPECT_EQ(icon.status, 200u);
  // The cookie alone admitted this request, and the server does not set it a second time.
  EXPECT_FALSE(icon.has("set-cookie"));
  // The right cookie name with a wrong secret is refused.
  EXPECT_EQ(http_get(fixture.port(), "/favicon.svg", {{"Cookie", name + "=" + std::string(64, 'a')}}).status, 403u);
  // Another program's cookie on this host is not this one's.
  EXPECT_EQ(http_get(fixture.port(), "/favicon.svg", {{"Cookie", "quillory_session_1=" + pair.substr(name.size() + 1)}}).status,
            403u);
  EXPECT_EQ(http_get(fixture.port(), "/splash?token=" + fixture.splash_token()).status, 200u);
}

TEST_F(ServerSecurityTest, TheSocketNeedsAWindowTokenAndThePagesOrigin) {
  const std::string port = port_text();
  // std::nullopt leaves the Origin header out altogether, while "null" is the literal text
  // browsers send for an opaque origin. The last entry starts with an accepted origin, so a prefix
  // match would wrongly pass it.
  const std::vector<std::pair<std::optional<std::string>, bool>> origins = {
      {"http://127.0.0.1:" + port, true}, {"http://localhost:" + port, true},
      {"http://evil.example:" + port, false}, {"https://127.0.0.1:" + port, false},
      {"null", false}, {std::nullopt, false}, {"http://127.0.0.1:" + port + ".evil.example", false},
  };
  for (const auto& [origin, accepted] : origins) {
    // The WsClient constructor performs the handshake and throws system_error when it is refused,
    // so the flag stays true only if the socket really opened.
    bool opened = true;
    try {
      WsClient page{fixture.port(), fixture.main_token(), origin};
    } catch (const boost::system::system_error&) {
      opened = false;
    }
    EXPECT_EQ(opened, accepted) << origin.value_or("(no origin)");
  }
  // The session secret is valid in the cookie but does not work as a token, even with the right
  // origin.
  EXPECT_THROW(WsClient(fixture.port(), fixture.server->tokens().session_secret, page_origin(fixture.port())),
               boost::system::system_error);
  EXPECT_THROW(WsClient(fixture.port(), "", page_origin(fixture.port())), boost::system::system_error);
}

TEST_F(ServerSecurityTest, NoCrossOriginHeadersAndOnlyGetOrHead) {
  const HttpAnswer get = http_get(fixture.port(), with_token("/"), {{"Origin", "http://evil.example"}});
  // This is what a browser would ask before a cross-origin POST. Answering 405 without any
  // allowing header makes it give up.
  const HttpAnswer preflight = http_request(fixture.port(), http::verb::options, with_token("/"),
                                            {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  const HttpAnswer post = http_request(fixture.port(), http::verb::post, with_token("/"));
  EXPECT_EQ(preflight.status, 405u);
  EXPECT_EQ(post.status, 405u);
  for (const HttpAnswer* answer : {&get, &preflight, &post}) {
    // http_request stores header names in lower case, so this one prefix covers whatever spelling
    // the server used.
    for (const auto& [name, value] : answer->headers) EXPECT_NE(name.rfind("access-control-", 0), 0u) << name;
  }
}

TEST_F(ServerSecurityTest, InterfaceFilesAreBrotliWhenAcceptedElseDecompressed) {
  const EmbeddedAsset* index = find_embedded_asset("/index.html");
  ASSERT_NE(index, nullptr);
  const HttpAnswer br = http_get(fixture.port(), with_token("/"), {{"Accept-Encoding", "gzip, br"}});
  EXPECT_EQ(br.header("content-encoding"), "br");
  // The embedded Brotli bytes must go out unchanged, without being decompressed and packed again.
  EXPECT_EQ(br.body, std::string(index->brotli.begin(), index->brotli.end()));
  // A quality of 0 means "not acceptable", so finding the letters br in the header is not enough
  // to choose Brotli.
  const HttpAnswer plain = http_get(fixture.port(), with_token("/splash"), {{"Accept-Encoding", "gzip, br;q=0"}});
  EXPECT_FALSE(plain.has("content-encoding"));
  const auto bytes = decompress_embedded_asset(*index);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(plain.body, std::string(bytes->begin(), bytes->end())) << "/splash is the router's page";
  for (const HttpAnswer* page : {&br, &plain}) {
    // Both forms need Vary, or a cache could hand the compressed body to a client that did not
    // accept it.
    EXPECT_EQ(page->header("vary"), "Accept-Encoding");
    EXPECT_NE(page->header("content-security-policy").find("connect-src 'self' ws://127.0.0.1:" + port_text()),
              std::string::npos);
  }
  // A missing file under /_app is a plain 404 and does not fall back to the router's page as
  // /splash does.
  EXPECT_EQ(http_get(fixture.port(), with_token("/_app/immutable/missing.js")).status, 404u);
  const HttpAnswer head = http_request(fixture.port(), http::verb::head, with_token("/favicon.svg"));
  EXPECT_EQ(head.status, 200u);
  EXPECT_TRUE(head.body.empty());
}

TEST_F(ServerSecurityTest, OwnSchemesAnswer404UntilTheirHandlerIsRegistered) {
  shell::SchemeHandlers schemes;
  // The server gets only a pointer to the handlers. They are declared first so that they are
  // destroyed after it.
  ServerFixture local{&no_dispatch, nullptr, &schemes};
  const std::string target = "/quillory-thumb/abc%2Fdef?size=256&token=" + local.main_token();
  EXPECT_EQ(http_get(local.port(), target).status, 404u);
  EXPECT_EQ(http_get(local.port(), "/quillory-map/tiles/1?token=" + local.main_token()).status, 404u);
  // Registered while the server is already running: the same target that gave 404 above must now
  // reach the handler.
  schemes.register_handler(std::string(shell::kThumbScheme), [](shell::SchemeRequest request) -> asio::awaitable<shell::SchemeResponse> {
    co_return shell::SchemeResponse{200, "image/webp", {'W', 'E', 'B', 'P'}, {{"X-Path", request.path}}};
  });
  const HttpAnswer thumb = http_get(local.port(), target);
  EXPECT_EQ(thumb.status, 200u);
  EXPECT_EQ(thumb.header("content-type"), "image/webp");
  // The handler sees the path after the scheme's name, without the query and with %2F still
  // encoded. Decoding it would turn one segment into two.
  EXPECT_EQ(thumb.header("x-path"), "abc%2Fdef");
  EXPECT_EQ(thumb.body, "WEBP");
  // Registering one scheme leaves the others unanswered.
  EXPECT_EQ(http_get(local.port(), "/quillory-map/tiles/1?token=" + local.main_token()).status, 404u);
}

// What ends a connection is in the log: a failure of the program's own, and (for diagnosis) what
// is not HTTP; a page that simply closes its connection is not.
TEST_F(ServerSecurityTest, AConnectionEndedByAFailureIsLogged) {
  // Empties the log, so the counts below cover this test alone.
  CapturedLog::instance().take();
  shell::SchemeHandlers schemes;
  schemes.register_handler(std::string(shell::kThumbScheme), [](shell::SchemeRequest) -> asio::awaitable<shell::SchemeResponse> {
    // The co_return below is never reached, but it makes the lambda a coroutine, so the exception
    // surfaces when the server awaits the handler and not when it calls it.
    throw std::runtime_error("the thumbnail store went away");
    co_return shell::SchemeResponse{};
  });
  ServerFixture local{&no_dispatch, nullptr, &schemes};
  // The failed handler ends the connection without an answer, so the client's read throws. The
  // next request shows that the server goes on serving.
  EXPECT_ANY_THROW(http_get(local.port(), "/quillory-thumb/a.webp?token=" + local.main_token()));
  EXPECT_EQ(http_get(local.port(), "/?token=" + local.main_token()).status, 200u);
  {
    const int raw = loopback_connected(local.port());
    ASSERT_GE(raw, 0);
    const std::string not_http = "\x16\x03\x01 not http\r\n\r\n";
    ASSERT_EQ(::write(raw, not_http.data(), not_http.size()), static_cast<ssize_t>(not_http.size()));
    char ignored[256];
    // Reads until the server closes the connection or the read fails, so the client is not the one
    // that ends it first.
    while (::read(raw, ignored, sizeof ignored) > 0) {
    }
    ::close(raw);
  }
  // Each connection logs its end on the server's threads, after the client has seen it close.
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // take() hands over the lines and empties the log, so they are gathered across rounds until both
  // endings have arrived or 20 seconds are over.
  while (CapturedLog::count(lines, "a connection ended") < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (std::string& line : CapturedLog::instance().take()) lines.push_back(std::move(line));
  }
  EXPECT_EQ(CapturedLog::count(lines, "a connection ended on an unexpected failure error=the thumbnail store went away"), 1u);
  EXPECT_EQ(CapturedLog::count(lines, "a connection ended on a transport error"), 1u);
  // Three connections were made but only two may be logged: the successful page request must add
  // no line.
  EXPECT_EQ(CapturedLog::count(lines, "a connection ended"), 2u) << "a closed connection is no failure";
}

// A scheme's handler learns that the page closed the connection while it worked (the viewer
// aborts the fetches of the photos it stepped past); one whose page waits is not told so.
TEST_F(ServerSecurityTest, ASchemeHandlerIsToldWhenThePageClosesTheConnection) {
  shell::SchemeHandlers schemes;
  // Declared before the server because the handler holds a reference to it.
  std::promise<bool> told;
  schemes.register_handler(std::string(shell::kRenderScheme), [&told](shell::SchemeRequest request) -> asio::awaitable<shell::SchemeResponse> {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Only the path "dropped" waits here; "waited" skips the loop and answers at once. The
    // deadline makes a flag that never comes a failed test instead of a hang.
    while (!request.unwanted->load() && std::chrono::steady_clock::now() < deadline && request.path == "dropped") {
      timer.expires_after(std::chrono::milliseconds(5));
      // Awaiting the timer gives the thread back between looks at the flag, so the server can go
      // on watching the connection.
      co_await timer.async_wait(asio::use_awaitable);
    }
    // A promise takes its value only once, so the test may request "dropped" a single time.
    if (request.path == "dropped") told.set_value(request.unwanted->load());
    EXPECT_FALSE(request.path == "waited" && request.unwanted->load());
    co_return shell::SchemeResponse{200, "image/webp", {'W', 'E', 'B', 'P'}, {}};
  });
  ServerFixture local{&no_dispatch, nullptr, &schemes};
  EXPECT_EQ(http_get(local.port(), "/quillory-render/waited?token=" + local.main_token()).status, 200u);
  const int raw = loopback_connected(local.port());
  ASSERT_GE(raw, 0);
  // Written by hand because http_get waits for the answer, while this client has to leave before
  // it comes.
  const std::string asked = "GET /quillory-render/dropped?token=" + local.main_token() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                            std::to_string(local.port()) + "\r\n\r\n";
  ASSERT_EQ(::write(raw, asked.data(), asked.size()), static_cast<ssize_t>(asked.size()));
  // Gives the request time to reach the handler, so that the close falls into its work.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::close(raw);
  // Blocks until the handler has stored what it saw: true if the flag was raised, false if its
  // deadline passed first.
  EXPECT_TRUE(told.get_future().get()) << "the handler was not told that the page went away";
}

}  // namespace
}  // namespace quillory::testing
