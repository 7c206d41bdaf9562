#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/body_sinks.h"
#include "http/errors.h"
#include "http/limits.h"
#include "net/tcp_client.h"

class CookieStore;
struct CredentialSlots;

// Settings of the HTTP client; the defaults are the component's own, and the
// program's stored settings are applied over them (connectivity/client_settings).
struct TIdHTTPRequestSettings {
  std::string ContentType;
  std::string Accept = "text/html, */*";
  std::string UserAgent = "Mozilla/3.0 (compatible; Network Components Library)";
  long long ContentLength = -1;
  long long ContentRangeStart = 0;
  long long ContentRangeEnd = 0;
  bool BasicAuthentication = false;
};

struct TIdHTTPProxyParams {
  std::string ProxyServer;
  int ProxyPort = 0;
  bool BasicAuthentication = false;
};

enum class TIdHTTPOption { hoInProcessAuth, hoKeepOrigProtocol, hoForceEncodeParams };
enum class TIdMaxLineAction { maException, maSplit };
enum class TIdHTTPProtocolVersion { pv1_0, pv1_1 };

// The program's HTTP/1.1 client: one GET per call, no redirects followed, no
// challenge answered, a cookie store and credential state kept for its lifetime,
// and at most one idle connection kept between calls.
class TIdHTTP {
 public:
  TIdHTTP();
  ~TIdHTTP();
  TIdHTTP(const TIdHTTP&) = delete;
  TIdHTTP& operator=(const TIdHTTP&) = delete;

  TIdHTTPRequestSettings Request;
  TIdHTTPProxyParams ProxyParams;
  bool AllowCookies = true;
  bool ForceEncodeParams = false;  // hoForceEncodeParams in HTTPOptions
  TIdMaxLineAction MaxLineAction = TIdMaxLineAction::maException;
  std::size_t MaxLineLength = 16384;
  int ReadTimeout = 0;
  int Port = 80;
  TIdHTTPProtocolVersion ProtocolVersion = TIdHTTPProtocolVersion::pv1_1;
  bool HandleRedirects = false;

  // The program's own bounds on one exchange, not stored settings: a GET that has
  // run ExchangeTimeoutMs ends with EIdReadTimeout, and its connect gives up after
  // ConnectTimeoutMs with the socket error 10060. Either way the connection is
  // closed. Tests shorten them.
  int ExchangeTimeoutMs = httplimits::kExchangeTimeoutMs;
  int ConnectTimeoutMs = TcpClient::kDefaultConnectTimeoutMs;
  // Whether the body bytes a sink no longer wants are dropped by the system without
  // being copied in, where it can, in runs of at least KernelDiscardMinimum bytes
  // (TcpClient::Discard), or received and dropped. The outcome is the same; tests and
  // the benchmark compare the two.
  bool KernelDiscard = true;
  std::size_t KernelDiscardMinimum = TcpClient::kDefaultKernelDiscardMinimum;

  // The host the client was last set to use. Setting it to a value that differs
  // (without regard to case) from the next URL's host makes that GET close a
  // connection left open and connect anew.
  const std::string& Host() const;
  void SetHost(const std::string& host);

  // One complete exchange; returns the whole body or raises an error.
  std::string Get(const std::string& url);
  // The same exchange, handing the body to sink as it is read.
  void Get(const std::string& url, const TIdBodySink& sink);

  // Closes a connection left open; harmless when none is.
  void Disconnect() noexcept;
  // Whether a connection is open (left open by the last call).
  bool Connected() const noexcept;

  // What the client carries from one call to the next (read-only views for tests).
  // The cookie store is absent until the first header block has been read.
  const CookieStore* Cookies() const;
  const CredentialSlots& Credentials() const;
  // Body bytes the system has dropped unread for this client in all (KernelDiscard).
  std::uint64_t BodyBytesDroppedBySystem() const noexcept;

 private:
  // The exchange of both forms of Get; announced, when set, learns the length of a
  // successful reply's body before it is read, if the reply states one.
  void Exchange(const std::string& url, const TIdBodySink& sink,
                const std::function<void(std::int64_t)>& announced);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};
