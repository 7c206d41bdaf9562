#include "connectivity/client_settings.h"

#include <functional>
#include <utility>

#include "http/id_http.h"

namespace {

// The stored settings of IdHTTP1, one row each, applied over the client's defaults.
// Settings not listed keep the component's own defaults (Port 80, HTTP/1.1, no
// redirect handling).
const std::pair<const char*, std::function<void(TIdHTTP&)>> kStoredSettings[] = {
    {"Request.ContentType", [](TIdHTTP& c) { c.Request.ContentType = "text/html"; }},
    {"Request.Accept", [](TIdHTTP& c) { c.Request.Accept = "text/html, */*"; }},
    {"Request.UserAgent",
     [](TIdHTTP& c) {
       c.Request.UserAgent = "Mozilla/3.0 (compatible; Network Components Library)";
     }},
    {"Request.ContentLength", [](TIdHTTP& c) { c.Request.ContentLength = -1; }},
    {"Request.ContentRangeStart", [](TIdHTTP& c) { c.Request.ContentRangeStart = 0; }},
    {"Request.ContentRangeEnd", [](TIdHTTP& c) { c.Request.ContentRangeEnd = 0; }},
    {"Request.BasicAuthentication", [](TIdHTTP& c) { c.Request.BasicAuthentication = false; }},
    {"ProxyParams.ProxyPort", [](TIdHTTP& c) { c.ProxyParams.ProxyPort = 0; }},
    {"ProxyParams.BasicAuthentication",
     [](TIdHTTP& c) { c.ProxyParams.BasicAuthentication = false; }},
    {"AllowCookies", [](TIdHTTP& c) { c.AllowCookies = true; }},
    {"HTTPOptions", [](TIdHTTP& c) { c.ForceEncodeParams = true; }},
    {"MaxLineAction", [](TIdHTTP& c) { c.MaxLineAction = TIdMaxLineAction::maException; }},
    {"ReadTimeout", [](TIdHTTP& c) { c.ReadTimeout = 0; }},
};

}  // namespace

void ApplyIdHTTP1Settings(TIdHTTP& client) {
  for (const auto& [name, apply] : kStoredSettings) apply(client);
}
