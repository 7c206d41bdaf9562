#include "connectivity/method2.h"

#include <algorithm>
#include <string_view>

#include "build_config.h"
#include "connectivity/test_urls.h"
#include "http/id_http.h"

namespace {

// How much of the body the test shows.
constexpr std::size_t kDisplayLength = 14;

}  // namespace

std::string RunMethod2(TIdHTTP& client) {
  client.SetHost(TestServerDomain);
  // The whole body is read off the wire, but only what is shown is kept.
  std::string shown;
  client.Get(Method2Url(), [&shown](std::string_view piece) {
    if (shown.size() < kDisplayLength) {
      shown.append(piece.substr(0, kDisplayLength - shown.size()));
    }
  });
  return shown;
}
