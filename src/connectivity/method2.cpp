#include "connectivity/method2.h"

#include "build_config.h"
#include "http/http_client.h"

namespace {

std::string Method2Url() { return std::string("http://") + TestServerHost + "/testy/metoda2.txt"; }

}  // namespace

// The settings of IdHTTP1 that change what it sends or does. The others that the
// window's description stores leave the request as the client writes it anyway: no
// Content-Length or Range line, no credential of its own accord, no proxy, the URL
// sent as written, a line over the limit an error, and waits bounded by the client's
// own limits.
HttpClientSettings Method2Client::Settings() {
  return {
      .contentType = "text/html",
      .accept = "text/html, */*",
      .userAgent = "Mozilla/3.0 (compatible; Network Components Library)",
      .allowCookies = true,
  };
}

Method2Client::Method2Client() : Method2Client(Settings()) {}

Method2Client::Method2Client(const HttpClientSettings& settings)
    : client_(std::make_unique<HttpClient>(settings)) {}

Method2Client::~Method2Client() = default;

std::string Method2Client::Run() { return Run(Method2Url()); }

std::string Method2Client::Run(const std::string& url) { return Run(url, kShownLength); }

std::string Method2Client::Run(const std::string& url, std::size_t keep) {
  // Setting the host on every press is what makes each press connect anew: before it
  // connects, the client compares the host it was last set to with the URL's host,
  // without regard to case, and since TestServerDomain differs from TestServerHost it
  // closes a connection an earlier press left open and opens a fresh one. The request
  // still goes to the URL's host, which is also what its Host line names.
  client_->SetHost(TestServerDomain);
  // The whole body is read off the wire, but only what is shown is kept.
  std::string shown;
  client_->Get(url, KeepFirstBytes(shown, keep));
  return shown;
}
