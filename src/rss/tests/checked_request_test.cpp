/*
 * Exercises checked requests against a real loopback server. Most tests go through
 * send_checked_request, which resolves names with the fixture's resolver and follows redirects;
 * one calls request_one_hop directly to separate the address used from the addresses allowed.
 * Besides the response or error, the tests look at which requests reached the server and which
 * names the resolver was asked for, since a refusal has to come before any contact.
 */
#include "rss/checked_request.h"

#include <gtest/gtest.h>

#include "rss/testing/network_fixture.h"

namespace kavri::rss {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::NetworkFixture;

// A request with easily recognised values: the two messages differ, so a test can tell a time-out
// from another failure. The address must parse, as the result is dereferenced unchecked.
CheckedRequest request_for(const std::string& address) {
  CheckedRequest r(*url::Url::parse(address));
  r.timeout = std::chrono::seconds(20);
  r.accept = "text/xml";
  r.timeout_message = "timed out";
  r.failure_context = "failed";
  return r;
}

// Collects chunks until an empty optional marks the end of the body. On an error the part read so
// far is discarded and the text starts with "error: ", which the time-out test looks for.
std::string read_all(CheckedResponse& response) {
  std::string body;
  while (true) {
    auto chunk = response.read_chunk();
    if (!chunk.ok()) return "error: " + chunk.error().message;
    if (!chunk->has_value()) return body;
    body += **chunk;
  }
}

HttpResponse redirect(const std::string& location) {
  return HttpResponse{302, {{"Location", location}}, ""};
}

// /r/N redirects to /r/N-1 (relative), /r/0 answers "done".
HttpResponse redirect_chain(const HttpRequest& request) {
  if (request.target.rfind("/r/", 0) == 0) {
    const int n = std::stoi(request.target.substr(3));
    if (n == 0) return HttpResponse{200, {}, "done"};
    // The bare number is resolved against the current path, so "7" sent from /r/8 leads to /r/7.
    return redirect(std::to_string(n - 1));
  }
  return HttpResponse{404, {}, ""};
}

// The limit counts redirects, not requests: /r/8 takes nine requests, of which the last is
// answered with 200, while /r/9 would need a ninth redirect.
TEST(CheckedRequest, FollowsEightRedirectsAndRefusesTheNinth) {
  NetworkFixture net(redirect_chain);
  auto eight = send_checked_request(request_for(net.url("/r/8")), net.access());
  ASSERT_TRUE(eight.ok()) << eight.error().message;
  EXPECT_EQ((*eight)->status(), 200);
  EXPECT_EQ((*eight)->final_url().href(), net.url("/r/0"));
  EXPECT_EQ(read_all(**eight), "done");
  auto nine = send_checked_request(request_for(net.url("/r/9")), net.access());
  ASSERT_FALSE(nine.ok());
  EXPECT_EQ(nine.error().message, "Сайт выполнил слишком много перенаправлений.");
}

TEST(CheckedRequest, ReportsBadRedirects) {
  NetworkFixture net([](const HttpRequest& request) {
    // A redirect status without any Location header.
    if (request.target == "/none") return HttpResponse{301, {}, ""};
    // Raw bytes outside ASCII in the header count as no valid address, so this case shares its
    // message with /none.
    if (request.target == "/raw") return redirect("/caf\xC3\xA9");
    // The IPv6 bracket is never closed: the header is there but does not parse as an address,
    // which has a message of its own.
    if (request.target == "/bad") return redirect("http://[::1");
    if (request.target == "/loopback") return redirect("http://127.0.0.2/feed");
    if (request.target == "/ftp") return redirect("ftp://feeds.example.com/x");
    if (request.target == "/private") return redirect("http://private.example.com/x");
    return HttpResponse{404, {}, ""};
  });
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"/none", "Сайт вернул перенаправление без корректного адреса."},
      {"/raw", "Сайт вернул перенаправление без корректного адреса."},
      {"/bad", "Сайт вернул некорректный адрес перенаправления."},
      {"/loopback", "Локальные и служебные адреса не поддерживаются."},
      {"/ftp", "Поддерживаются только адреса HTTP и HTTPS."},
      {"/private", "Доменное имя ведёт на локальный или служебный адрес и было заблокировано."},
  };
  for (const auto& c : cases) {
    auto response = send_checked_request(request_for(net.url(c.path)), net.access());
    ASSERT_FALSE(response.ok()) << c.path;
    EXPECT_EQ(response.error().message, c.message) << c.path;
  }
  // The refused targets were never asked for: only the six first hops reached the server.
  EXPECT_EQ(net.server.requests().size(), 6u);
}

// Each answer carries a Location header, so the test shows that the status alone decides: 300, 304
// and 305 are handed back although they are in the 3xx range.
TEST(CheckedRequest, HandsBackNonRedirectStatuses) {
  NetworkFixture net([](const HttpRequest& request) {
    // The path is the wanted status: "/304" is answered with 304.
    return HttpResponse{std::stoi(request.target.substr(1)), {{"Location", "/elsewhere"}}, ""};
  });
  for (int status : {304, 300, 305, 404, 503}) {
    auto response =
        send_checked_request(request_for(net.url("/" + std::to_string(status))), net.access());
    ASSERT_TRUE(response.ok()) << status;
    EXPECT_EQ((*response)->status(), status);
  }
}

TEST(CheckedRequest, SendsValidatorsOnEveryHopUnlessForced) {
  NetworkFixture net(redirect_chain);
  auto conditional = request_for(net.url("/r/1"));
  // The surrounding spaces must be gone when the header is sent; the check below expects the bare
  // quoted tag.
  conditional.etag = " \"v1\" ";
  conditional.last_modified = "Tue, 10 Jun 2003 04:00:00 GMT";
  ASSERT_TRUE(send_checked_request(conditional, net.access()).ok());
  // Keeps both validators, so their absence from the forced requests can only come from the flag.
  auto forced = conditional;
  forced.force = true;
  ASSERT_TRUE(send_checked_request(forced, net.access()).ok());
  auto blank = request_for(net.url("/r/0"));
  // Nothing is left of this tag after trimming, so no header may be sent for it.
  blank.etag = " \t ";
  ASSERT_TRUE(send_checked_request(blank, net.access()).ok());

  const auto requests = net.server.requests();
  // Two hops each for the conditional and the forced request and one for the blank tag. Requests 0
  // and 1 are therefore conditional, 2 and 3 forced, and 4 is the blank one.
  ASSERT_EQ(requests.size(), 5u);
  for (int i : {0, 1}) {
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(requests[i].header("If-None-Match"), nullptr);
    EXPECT_EQ(*requests[i].header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(*requests[i].header("If-Modified-Since"), "Tue, 10 Jun 2003 04:00:00 GMT");
    EXPECT_EQ(*requests[i].header("User-Agent"), "KAVRI/0.1 (Windows; RSS reader)");
    EXPECT_EQ(*requests[i].header("Accept"), "text/xml");
  }
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(requests[i].header("If-None-Match"), nullptr);
    EXPECT_EQ(requests[i].header("If-Modified-Since"), nullptr);
  }
}

// A line break inside the tag would start a header of its own, so the request has to fail before
// anything is sent.
TEST(CheckedRequest, RefusesValidatorsWithControlCharacters) {
  NetworkFixture net(redirect_chain);
  auto injected = request_for(net.url("/r/0"));
  injected.etag = "\"v1\"\r\nX-Injected: 1";
  auto response = send_checked_request(injected, net.access());
  ASSERT_FALSE(response.ok());
  // rfind with position 0 tests for a prefix: the message must begin with the request's failure
  // context.
  EXPECT_EQ(response.error().message.rfind("failed: ", 0), 0u) << response.error().message;
  EXPECT_TRUE(net.server.requests().empty());
}

TEST(CheckedRequest, TimesOutOnTheHeadAndOnTheBody) {
  // The server never answers on its own: only the request's time-out ends these requests.
  NetworkFixture net([](const HttpRequest& request) {
    HttpResponse r{200, {}, "late body"};
    // Each path stalls at one point only, so the two halves of the test time out in different
    // phases.
    r.stall_before_head = request.target == "/slow-head";
    r.stall_before_body = request.target == "/slow-body";
    return r;
  });
  auto head = request_for(net.url("/slow-head"));
  head.timeout = std::chrono::milliseconds(300);
  auto timed_out = send_checked_request(head, net.access());
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error().message, "timed out");

  // The time-out covers the body too: the head arrives, the chunk read then fails.
  auto body = request_for(net.url("/slow-body"));
  body.timeout = std::chrono::milliseconds(300);
  auto response = send_checked_request(body, net.access());
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ((*response)->status(), 200);
  // The head was received in time, so the failure shows up only in the chunk read, which read_all
  // turns into its "error: " text.
  EXPECT_EQ(read_all(**response).rfind("error: ", 0), 0u);
}

TEST(CheckedRequest, ConnectsOnlyToCheckedAddresses) {
  NetworkFixture net(redirect_chain);
  // Pairs a literal address with the server's port, so that the two sets below differ in the
  // address alone.
  const auto at = [&](const char* address) {
    return url::SocketAddress{*url::IpAddress::parse_literal(address), net.server.port()};
  };
  const url::Url target = *url::Url::parse(net.url("/r/0"));
  const std::vector<url::SocketAddress> server = {at("127.0.0.1")};
  // libcurl is pointed at the server, but the checked set holds another address: whatever
  // leads the client to an address, the socket hook refuses it and no connection is made.
  auto refused = request_one_hop(request_for(target.href()), target, server, {at("127.0.0.2")});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message.rfind("failed: ", 0), 0u) << refused.error().message;
  EXPECT_TRUE(net.server.requests().empty());
  // The same hop with the server's address in the checked set goes through.
  auto allowed = request_one_hop(request_for(target.href()), target, server, server);
  ASSERT_TRUE(allowed.ok()) << allowed.error().message;
  EXPECT_EQ(read_all(**allowed), "done");
  // The hop gets its addresses from the caller, so no name is looked up.
  EXPECT_TRUE(net.resolver.asked().empty());
}

TEST(CheckedRequest, ReportsConnectionFailuresWithTheContext) {
  NetworkFixture net(redirect_chain);
  // The probe server claims a free port and is destroyed when the lambda returns, which leaves a
  // port number nobody listens on.
  const std::uint16_t closed_port = [] {
    testing::LoopbackHttpServer probe([](const HttpRequest&) { return HttpResponse{}; });
    return probe.port();
  }();
  auto request = request_for("http://feeds.example.com:" + std::to_string(closed_port) + "/");
  auto response = send_checked_request(request, net.access());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message.rfind("failed: ", 0), 0u) << response.error().message;
}

// An address literal in the URL is checked as it stands: the request succeeds and the resolver's
// record of questions stays empty.
TEST(CheckedRequest, NeverAsksTheResolverAboutLiterals) {
  NetworkFixture net(redirect_chain);
  auto request = request_for("http://127.0.0.1:" + std::to_string(net.server.port()) + "/r/0");
  auto response = send_checked_request(request, net.access());
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_TRUE(net.resolver.asked().empty());
}

TEST(CheckedRequest, ReadsLargeChunkedBodies) {
  // Declared before the fixture because the handler refers to it, so it outlives the server.
  const std::string big(3'000'000, 'x');
  NetworkFixture net([&](const HttpRequest&) {
    HttpResponse r{200, {}, big};
    r.chunked = true;
    return r;
  });
  auto request = request_for(net.url("/big"));
  request.timeout = std::chrono::seconds(60);  // the time-out is not under test here
  auto response = send_checked_request(request, net.access());
  ASSERT_TRUE(response.ok()) << response.error().message;
  // Three million bytes come in many chunks, and joining them must give back the exact body
  // without the chunk framing.
  EXPECT_EQ(read_all(**response), big);
}

}  // namespace
}  // namespace kavri::rss
