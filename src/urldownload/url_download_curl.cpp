// The download with libcurl (url_download.h):
// - The URL is handed to libcurl unchanged: no escaping, nothing added.
// - Redirects are followed, at most kMaxRedirects of them; libcurl's default set of
//   protocols applies to redirect targets (no file: URLs).
// - A reply status of 400 or more is a failure, and nothing is written; so is a
//   redirect status (3xx) that is not followed, for want of a usable Location.
// - Connecting gives up after kConnectTimeoutSeconds; a transfer gives up once it
//   has moved less than kLowSpeedLimitBytesPerSecond for limits.noProgressMs (in
//   whole seconds, rounded up), and in any case once the whole download has run for
//   limits.transferTimeoutMs.
// - Proxies: first the system's proxy resolver (libproxy, loaded at run time where
//   it is installed) is asked for the URL, by the helper program proxy-lookup beside
//   the program, which ends at the latest with the download's bound, and only where
//   a desktop's settings can apply (proxy_lookup_posix.h); the
//   look-up counts towards transferTimeoutMs, and a look-up that has not answered by
//   then fails the download (kConnectionTimeout). It reads the desktop's settings: a
//   manual proxy and its exceptions, a configuration script, automatic detection. Its
//   answers are tried in order (proxy_answers.h), the next only when the one before
//   could not be reached: a proxy carries the download whatever no_proxy says;
//   direct://, no answer, or no resolver at all leave the proxy to libcurl's own
//   reading of the environment variables http_proxy, https_proxy, all_proxy and
//   no_proxy. The resolver is not asked again for a redirect's host: a proxy it named
//   carries the redirects too, while libcurl applies the environment's variables to
//   each host anew.
// - A proxy that asks who the user is (407) is answered with what the user already
//   has, never with a prompt: the login that the proxy's address carries (a desktop's
//   settings or the environment's variable give it as user:password@), or, without
//   one, the user's Kerberos ticket. The first request carries no credentials; libcurl
//   then picks among the schemes the proxy offers, Negotiate (the ticket, through
//   GSS-API) before NTLM, Digest and Basic (the login). Where Negotiate was offered
//   and failed (no ticket, or none the proxy takes) and the proxy offered a scheme of
//   the login's too, the way is tried once more without Negotiate, as browsers do.
// - The body goes to the file as it comes, and the download fails with kMediumFull
//   before it would take the free space on fileName's volume below its reserve
//   (ReservedSpace in disk_reserve.h).

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/deadline.h"
#include "urldownload/download_service.h"
#include "urldownload/proxy_answers.h"
#include "urldownload/proxy_lookup_posix.h"
#include "urldownload/staged_file.h"
#include "urldownload/url_download.h"

namespace urldownload {

// libcurl's global set-up, done once for the process before the first download.
bool ServiceReady() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

namespace {

constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// Less than this over Limits::noProgressMs is no progress.
constexpr long kLowSpeedLimitBytesPerSecond = 1;
// Bytes libcurl takes from the connection at once (url_download.h says so of the
// download's memory).
constexpr long kReceiveBufferBytes = 100 * 1024;

// The schemes a proxy's challenge is answered in. More than one bit: libcurl sends no
// credentials before the proxy has asked, and then the strongest the proxy offers.
// (Not NTLM through the winbind helper, which runs a program of the system's.)
constexpr unsigned long kProxyAuthSchemes =
    CURLAUTH_NEGOTIATE | CURLAUTH_NTLM | CURLAUTH_DIGEST | CURLAUTH_BASIC;
constexpr unsigned long kLoginSchemes = kProxyAuthSchemes & ~CURLAUTH_NEGOTIATE;

long StatusFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return kOk;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return kInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kResourceNotFound;
    case CURLE_COULDNT_CONNECT:
      return kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kConnectionTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return kRedirectFailed;
    case CURLE_OUT_OF_MEMORY:
      return kOutOfMemory;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return kSecurityProblem;
    default:
      return kDownloadFailure;
  }
}

// Where libcurl's writes go: the staged file, and whether anything went there.
struct Sink {
  StagedFile& file;
  bool wrote = false;
};

size_t WriteToStagedFile(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<Sink*>(userdata);
  sink->wrote = sink->wrote || size * count > 0;
  // A short count makes libcurl end the transfer with CURLE_WRITE_ERROR.
  return sink->file.Write(data, size * count) ? size * count : 0;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() {
    if (handle) curl_easy_cleanup(handle);
  }
};

// One try of the download along one way.
struct Attempt {
  long status = kFail;
  // The way could not be taken: no connection was made (to the proxy, or to the
  // server without one) and nothing was written, so the next way may be tried.
  bool wayClosed = false;
  // The proxy refused the credentials it was given (or those it was not) with 407,
  // offering these schemes (CURLAUTH_* bits).
  unsigned long proxyOffered = 0;
};

// Whether a way that the proxy refused is worth one more try with the login alone:
// Negotiate was tried, and the proxy offers a scheme the login can answer.
bool RetryWithLogin(const Attempt& attempt, unsigned long schemes) {
  const bool triedNegotiate = (schemes & attempt.proxyOffered & CURLAUTH_NEGOTIATE) != 0;
  return triedNegotiate && (attempt.proxyOffered & kLoginSchemes) != 0;
}

bool WayClosed(CURLcode code, curl_off_t connectMicroseconds) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:  // a SOCKS proxy's handshake failed
      return true;
    case CURLE_OPERATION_TIMEDOUT:  // before connecting: the connect time-out
      return connectMicroseconds == 0;
    default:
      return false;
  }
}

Attempt FetchAlong(const char* url, const ProxyRoute& route, Sink& sink, long timeoutMs,
                   long noProgressSeconds, unsigned long proxySchemes) {
  EasyHandle easy;
  if (!easy.handle) return {kOutOfMemory};
  CURL* curl = easy.handle;
  bool setupOk = true;
  auto set = [&](CURLoption option, auto value) {
    setupOk = setupOk && curl_easy_setopt(curl, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_FAILONERROR, 1L);
  set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  set(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimitBytesPerSecond);
  set(CURLOPT_LOW_SPEED_TIME, noProgressSeconds);
  set(CURLOPT_TIMEOUT_MS, timeoutMs);
  set(CURLOPT_NOPROGRESS, 1L);
  // libcurl's default of 16 KiB takes a large file in many small receives.
  set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  set(CURLOPT_WRITEFUNCTION, &WriteToStagedFile);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  if (!route.proxy.empty()) {
    // The resolver has applied the exceptions of its settings already: the
    // environment's no_proxy does not undo its answer.
    set(CURLOPT_PROXY, route.proxy.c_str());
    set(CURLOPT_NOPROXY, "");
  }
  set(CURLOPT_PROXYAUTH, proxySchemes);
  // An empty login, so that libcurl answers Negotiate at all; a login in the proxy's
  // address, the resolver's or the environment's, takes its place.
  set(CURLOPT_PROXYUSERPWD, ":");
  if (!setupOk) return {kFail};

  const CURLcode code = curl_easy_perform(curl);
  long responseCode = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
  curl_off_t connectMicroseconds = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
  StagedFile& file = sink.file;
  if (code == CURLE_WRITE_ERROR && file.Error() != 0) return {StatusFromFileError(file.Error())};
  if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && responseCode >= 400)) {
    Attempt refused{StatusFromHttpError(responseCode)};
    long offered = 0;
    if (responseCode == 407 &&
        curl_easy_getinfo(curl, CURLINFO_PROXYAUTH_AVAIL, &offered) == CURLE_OK) {
      refused.proxyOffered = static_cast<unsigned long>(offered);
    }
    return refused;
  }
  // A redirect that libcurl did not follow (no Location) ends as a success of the
  // transfer, yet the file holds the redirect's page, not the resource.
  if (code == CURLE_OK && responseCode >= 300 && responseCode <= 399) return {kRedirectFailed};
  // After a connection was made, an unsupported protocol is the server's reply
  // (HTTP/0.9, a redirect to a scheme not followed), not the URL given.
  char* primaryIp = nullptr;
  curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &primaryIp);
  if (code == CURLE_UNSUPPORTED_PROTOCOL && primaryIp != nullptr && *primaryIp != '\0') {
    return {kDownloadFailure};
  }
  return {StatusFromCurl(code), !sink.wrote && WayClosed(code, connectMicroseconds)};
}

}  // namespace

long Fetch(const char* url, StagedFile& file, const Limits& limits) {
  // The proxy look-up counts towards the download's time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.transferTimeoutMs);
  const std::optional<std::vector<std::string>> answers = LookUpProxies(url, deadline);
  if (!answers) return kConnectionTimeout;
  const std::vector<ProxyRoute> routes = RoutesFromAnswers(*answers);

  const long noProgressSeconds = std::max(1L, (limits.noProgressMs + 999) / 1000);
  Sink sink{file};
  Attempt attempt;
  for (const ProxyRoute& route : routes) {
    const long left = MillisecondsUntil(deadline);
    if (left <= 0) return kConnectionTimeout;
    attempt = FetchAlong(url, route, sink, left, noProgressSeconds, kProxyAuthSchemes);
    if (RetryWithLogin(attempt, kProxyAuthSchemes) && !sink.wrote) {
      const long rest = MillisecondsUntil(deadline);
      if (rest <= 0) return kConnectionTimeout;
      attempt = FetchAlong(url, route, sink, rest, noProgressSeconds, kLoginSchemes);
    }
    if (!attempt.wayClosed) break;
  }
  return attempt.status;
}

}  // namespace urldownload
