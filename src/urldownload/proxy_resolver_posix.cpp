#include "urldownload/proxy_resolver_posix.h"

#include <dlfcn.h>

#include <cstdlib>

namespace urldownload {

namespace {

// libproxy's C interface (0.4.16 and later, 0.5 alike).
using FactoryNew = void* (*)();
using GetProxies = char** (*)(void* factory, const char* url);
using FreeProxies = void (*)(char** proxies);
using FactoryFree = void (*)(void* factory);

template <typename Function>
Function Find(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

std::optional<std::vector<std::string>> AskSystemProxyResolver(const char* url) {
  // The library stays loaded: its modules may have started threads of their own, and
  // the process that asks ends once it has the answer.
  void* library = dlopen("libproxy.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  const auto factoryNew = Find<FactoryNew>(library, "px_proxy_factory_new");
  const auto getProxies = Find<GetProxies>(library, "px_proxy_factory_get_proxies");
  const auto factoryFree = Find<FactoryFree>(library, "px_proxy_factory_free");
  // Before 0.4.16 the list and its strings were the caller's to free().
  const auto freeProxies = Find<FreeProxies>(library, "px_proxy_factory_free_proxies");
  if (factoryNew == nullptr || getProxies == nullptr || factoryFree == nullptr) return std::nullopt;

  void* factory = factoryNew();
  if (factory == nullptr) return std::nullopt;
  std::vector<std::string> answers;
  if (char** proxies = getProxies(factory, url)) {
    for (char** proxy = proxies; *proxy != nullptr; ++proxy) answers.emplace_back(*proxy);
    if (freeProxies != nullptr) {
      freeProxies(proxies);
    } else {
      for (char** proxy = proxies; *proxy != nullptr; ++proxy) std::free(*proxy);
      std::free(proxies);
    }
  }
  factoryFree(factory);
  return answers;
}

}  // namespace urldownload
