#include "connectivity/method2.h"

#include "build_config.h"
#include "connectivity/test_urls.h"
#include "http/body_sinks.h"
#include "http/id_http.h"

namespace {

// How much of the body the test shows.
constexpr std::size_t kDisplayLength = 14;

}  // namespace

std::string RunMethod2(TIdHTTP& client) {
  client.SetHost(TestServerDomain);
  // The whole body is read off the wire, but only what is shown is kept.
  std::string shown;
  client.Get(Method2Url(), KeepFirstBytes(shown, kDisplayLength));
  return shown;
}
