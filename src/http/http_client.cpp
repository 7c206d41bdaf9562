#include "http/http_client.h"

#include <chrono>
#include <utility>

#include "core/system.h"
#include "http/cookies.h"
#include "http/credentials.h"
#include "http/limits.h"
#include "http/reply_reader.h"
#include "http/reply_rules.h"
#include "http/request.h"
#include "http/text_util.h"
#include "net/tcp_client.h"

struct HttpClient::Impl {
  TcpClient connection;
  std::string host;
  int port = 80;
  std::unique_ptr<CookieStore> cookies;
  CredentialSlots credentials;
  // False once an exchange on the open connection ended before its reply had been
  // read to the end: such a connection is never used again.
  bool connectionClean = false;

  // The Cookie line of a request to host and path: the stored cookies that match,
  // once the expired ones are gone.
  std::string CookieLine(const std::string& requestHost, const std::string& path);

  // The cookie step of a reply head: the cookies it sets go into the store (made
  // on the first reply), as the request's origin allows.
  void TakeCookies(const HeaderList& headers, const CookieOrigin& origin);

  // A reply that is not a success: a challenge is noted for the next request, the
  // body is read (its first bytes kept, under the shorter error-body read timeout)
  // so that the connection can serve again, and the exchange fails with the reply's
  // status line, code and kept body.
  [[noreturn]] void FailReply(const ReplyHead& reply, ReplyOutcome outcome, const BodyPlan& plan);
};

std::string HttpClient::Impl::CookieLine(const std::string& requestHost, const std::string& path) {
  if (!cookies) return {};
  cookies->DropExpired(UnixTimeNow());
  return cookies->CookieHeader(requestHost, path);
}

void HttpClient::Impl::TakeCookies(const HeaderList& headers, const CookieOrigin& origin) {
  if (!cookies) cookies = std::make_unique<CookieStore>();
  const std::int64_t now = UnixTimeNow();
  for (const char* name : {"Set-Cookie", "Set-Cookie2"}) {
    for (const std::string& value : headers.Values(name)) {
      if (auto cookie = ParseSetCookie(value, origin, now)) cookies->Store(*cookie, now);
    }
  }
}

void HttpClient::Impl::FailReply(const ReplyHead& reply, ReplyOutcome outcome,
                                 const BodyPlan& plan) {
  if (outcome == ReplyOutcome::kChallenge) {
    TakeChallenge(credentials, reply.statusCode, reply.headers.Values("WWW-Authenticate"),
                  reply.headers.Values("Proxy-Authenticate"));
  }
  std::string body;
  connection.SetReadTimeout(http::kErrorBodyReadTimeoutMs);
  ReadBody(connection, plan, http::kMaxLineLength, KeepFirstBytes(body, http::kMaxKeptErrorBody));
  connectionClean = true;
  throw EIdHTTPProtocolException(reply.statusLine, reply.statusCode, std::move(body));
}

HttpClient::HttpClient(HttpClientSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() { Disconnect(); }

void HttpClient::SetHost(const std::string& host) { impl_->host = host; }
void HttpClient::Disconnect() noexcept { impl_->connection.Disconnect(); }
bool HttpClient::Connected() const noexcept { return impl_->connection.Connected(); }
std::uint64_t HttpClient::BodyBytesDroppedBySystem() const noexcept {
  return impl_->connection.DroppedBySystem();
}

void HttpClient::Get(const std::string& url, const BodySink& sink) {
  Impl& s = *impl_;
  TcpClient& connection = s.connection;

  // Preparing the request.
  const UrlParts parts = SplitUrl(url);
  if (!parts.scheme.empty() && !http::IEquals(parts.scheme, "http")) {
    throw EIdException("Protocol not supported: " + parts.scheme);
  }
  const int port = PortNumber(parts);
  if (!http::IEquals(s.host, parts.host) || s.port != port) connection.Disconnect();
  s.host = parts.host;
  s.port = port;

  const CookieOrigin origin{parts.host, parts.path + parts.document};
  const std::string cookieLine = settings_.allowCookies ? s.CookieLine(parts.host, parts.path) : "";
  const std::string head = BuildRequestHead({
      .target = parts.Target(),
      .contentType = settings_.contentType,
      .host = HostHeaderValue(parts),
      .accept = settings_.accept,
      .userAgent = settings_.userAgent,
      .authorization = s.credentials.request,
      .proxyAuthorization = s.credentials.proxy,
      .cookie = cookieLine,
  });

  // The exchange's own bound, from here to its end, whatever the server sends.
  using Clock = std::chrono::steady_clock;
  const int exchangeMs =
      settings_.exchangeTimeoutMs > 0 ? settings_.exchangeTimeoutMs : http::kExchangeTimeoutMs;
  const auto deadline = Clock::now() + std::chrono::milliseconds(exchangeMs);
  connection.SetDeadline(deadline);
  connection.SetConnectTimeout(settings_.connectTimeoutMs);
  connection.SetKernelDiscard(settings_.kernelDiscard, settings_.kernelDiscardMinimum);

  HeaderList lastHeaders;
  // The persistence rule, applied after every exchange, failed ones too.
  const auto settle = [&] {
    connection.SetDeadline(std::nullopt);
    connection.SetReadTimeout(TcpClient::kDefaultReadTimeoutMs);
    if (!KeepConnectionOpen(lastHeaders, connection.ClosedGracefully())) connection.Disconnect();
  };

  try {
    if (!connection.Connected() || !s.connectionClean) {
      connection.Connect(parts.host, static_cast<std::uint16_t>(port));
    }
    s.connectionClean = false;
    connection.SetReadTimeout(TcpClient::kDefaultReadTimeoutMs);
    connection.Write(head);

    ReplyHead reply;
    HeadBudget headBudget(http::kMaxHeaderBlockBytes);
    do {
      reply = ReadReplyHead(connection, http::kMaxLineLength, headBudget);
      if (settings_.allowCookies) s.TakeCookies(reply.headers, origin);
    } while (reply.statusCode == 100);
    lastHeaders = reply.headers;

    if (reply.closedInHead && reply.statusCode >= 200 && reply.statusCode <= 299) {
      throw EIdException(kUndefinedSituation);
    }
    const ReplyOutcome outcome = DecideOutcome(reply.statusCode, reply.headers);
    const BodyPlan plan = PlanBody(reply.statusCode, reply.headers);
    if (outcome != ReplyOutcome::kSuccess) s.FailReply(reply, outcome, plan);
    ReadBody(connection, plan, http::kMaxLineLength, sink);
    s.connectionClean = true;
  } catch (const EIdMaxHeaderSizeExceeded&) {
    settle();
    connection.Disconnect();  // the rest of the flood stays unread
    throw;
  } catch (const EIdReadTimeout&) {
    settle();
    if (Clock::now() >= deadline) connection.Disconnect();  // the exchange ran out of time
    throw;
  } catch (...) {
    settle();
    throw;
  }
  settle();
}
