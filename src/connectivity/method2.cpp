#include "connectivity/method2.h"

#include "build_config.h"
#include "connectivity/client_settings.h"
#include "connectivity/test_urls.h"
#include "http/body_sinks.h"
#include "http/id_http.h"

Method2Client::Method2Client() : client_(std::make_unique<TIdHTTP>()) {
  ApplyIdHTTP1Settings(*client_);
}

Method2Client::~Method2Client() = default;

std::string Method2Client::Run() { return Run(Method2Url()); }

std::string Method2Client::Run(const std::string& url) { return Run(url, kShownLength); }

std::string Method2Client::Run(const std::string& url, std::size_t keep) {
  client_->SetHost(TestServerDomain);
  // The whole body is read off the wire, but only what is shown is kept.
  std::string shown;
  client_->Get(url, KeepFirstBytes(shown, keep));
  return shown;
}
