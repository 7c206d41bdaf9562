#pragma once

#include <cstddef>
#include <memory>
#include <string>

class HttpClient;
struct HttpClientSettings;

// Method 2 and its HTTP client: the window's client component IdHTTP1, created with
// its stored settings and alive as long as its owner, and the test run on it.
class Method2Client {
 public:
  // How much of the body the test shows.
  static constexpr std::size_t kShownLength = 14;

  // The client with the window's stored settings (Settings()), or with others (tests
  // and the benchmark, which start from those).
  Method2Client();
  explicit Method2Client(const HttpClientSettings& settings);
  ~Method2Client();
  static HttpClientSettings Settings();

  Method2Client(const Method2Client&) = delete;
  Method2Client& operator=(const Method2Client&) = delete;

  // Sets the client's host to the test server's domain, GETs the second test file
  // and returns the body's first 14 bytes. Errors escape to the caller.
  std::string Run();
  // The same steps with the GET sent to url in place of the Method 2 URL.
  std::string Run(const std::string& url);
  // The same steps keeping the body's first keep bytes (tests that read whole bodies).
  std::string Run(const std::string& url, std::size_t keep);

  // The client itself, for tests that look at its connection and state.
  HttpClient& Client() { return *client_; }

 private:
  std::unique_ptr<HttpClient> client_;
};
