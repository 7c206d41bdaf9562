// Time per stored cookie as the count grows: storing must cost about the same for the
// millionth cookie as for the first, whether the cookies share one domain (the bound of
// a domain evicts on every store) or spread over many (the bound of the whole store
// does). Prints the store's size and the length of the Cookie line afterwards, which
// the bounds keep small. Usage: bench_cookie_store [largest-count] (default 1000000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/cookies.h"

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

void Run(std::size_t count, std::size_t domains) {
  CookieStore store;
  const CookieOrigin origin{"www.test.example", "/testy/metoda2.txt"};
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string domain = "d" + std::to_string(i % domains) + ".test.example";
    const std::string text = "c" + std::to_string(i) + "=v; path=/; domain=" + domain;
    const CookieOrigin from{"www." + domain, origin.uriPath};
    if (auto cookie = ParseSetCookie(text, from, kNow)) store.Store(std::move(*cookie), kNow);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string line = store.CookieHeader("www.d0.test.example", "/testy/");
  std::printf("%10zu %8zu %12.1f %8zu %10zu\n", count, domains, seconds * 1e9 / count, store.Size(),
              line.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::printf("%10s %8s %12s %8s %10s\n", "cookies", "domains", "ns a store", "kept", "line bytes");
  for (const std::size_t domains : {std::size_t{1}, std::size_t{1000}}) {
    for (std::size_t count = 10000; count <= largest; count *= 10) Run(count, domains);
  }
  return 0;
}
