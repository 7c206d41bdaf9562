#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http/errors.h"
#include "http/limits.h"
#include "http/reply_reader.h"
#include "net/tcp_client.h"

// The client's settings, fixed for its lifetime.
struct HttpClientSettings {
  // What its requests carry: the Content-Type, Accept and User-Agent lines (an empty
  // value writes no line), and whether it keeps the cookies servers set and sends them
  // back.
  std::string contentType;
  std::string accept;
  std::string userAgent;
  bool allowCookies = true;
  // The program's own bounds on one exchange: a GET that has run exchangeTimeoutMs
  // ends with EIdReadTimeout, and its connect gives up after connectTimeoutMs with the
  // socket error 10060. Either way the connection is closed. Tests shorten them.
  int exchangeTimeoutMs = http::kExchangeTimeoutMs;
  int connectTimeoutMs = TcpClient::kDefaultConnectTimeoutMs;
  // Whether the body bytes a sink no longer wants are dropped by the system without
  // being copied in, where it can, in runs of at least kernelDiscardMinimum bytes
  // (TcpClient::Discard), or received and dropped. The outcome is the same; tests and
  // the benchmark compare the two.
  bool kernelDiscard = true;
  std::size_t kernelDiscardMinimum = TcpClient::kDefaultKernelDiscardMinimum;
};

// The program's HTTP/1.1 client: one GET per call, no redirects followed, no
// challenge answered, no proxy, a cookie store and credential state kept for its
// lifetime, and at most one idle connection kept between calls.
class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sets the host the client is to use. When it differs (without regard to case)
  // from the next URL's host, that GET closes a connection left open and connects
  // anew.
  void SetHost(const std::string& host);

  // One complete exchange, handing the body to sink as it is read; raises an error
  // for every failure.
  void Get(const std::string& url, const BodySink& sink);

  // Closes a connection left open; harmless when none is.
  void Disconnect() noexcept;
  // Whether a connection is open (left open by the last call).
  bool Connected() const noexcept;

  // Body bytes the system has dropped unread for this client in all (kernelDiscard):
  // what tests see of the setting.
  std::uint64_t BodyBytesDroppedBySystem() const noexcept;

 private:
  const HttpClientSettings settings_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
