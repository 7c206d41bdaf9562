#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "connectivity/method2.h"
#include "core/exception.h"
#include "http/errors.h"
#include "http/http_client.h"
#include "loopback.h"

namespace wire {

// What one GET came to: the body kept, or the error's kind and message.
struct Outcome {
  bool ok = false;
  std::string body;
  std::string errorClass;
  std::string message;
  int errorCode = 0;      // EIdHTTPProtocolException only
  std::string errorBody;  // EIdHTTPProtocolException only
  std::chrono::milliseconds elapsed{0};
};

// One Method 2 run against url, keeping the body's first keep bytes (all of them by
// default).
inline Outcome Run(Method2Client& method2, const std::string& url,
                   std::size_t keep = std::string::npos) {
  Outcome out;
  const auto start = std::chrono::steady_clock::now();
  try {
    out.body = method2.Run(url, keep);
    out.ok = true;
  } catch (const EIdHTTPProtocolException& e) {
    out.errorClass = e.ClassName();
    out.message = e.Message();
    out.errorCode = e.ErrorCode();
    out.errorBody = e.ErrorMessage();
  } catch (const Exception& e) {
    out.errorClass = e.ClassName();
    out.message = e.Message();
  }
  out.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return out;
}

// The whole body of one GET on client, kept through the sink form of Get.
inline std::string WholeBody(HttpClient& client, const std::string& url) {
  std::string body;
  client.Get(url, KeepFirstBytes(body, std::string::npos));
  return body;
}

}  // namespace wire
