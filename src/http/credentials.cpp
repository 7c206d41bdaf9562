#include "http/credentials.h"

#include <algorithm>

#include "http/text_util.h"

std::string BasicCredential(std::string_view user, std::string_view password) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string plain = std::string(user) + ":" + std::string(password);
  std::string out = "Basic ";
  for (std::size_t i = 0; i < plain.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, plain.size() - i);
    unsigned bits = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      bits = (bits << 8) | (k < n ? static_cast<unsigned char>(plain[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

bool ChallengeNamesBasic(std::string_view challenge) {
  return http::IEquals(challenge.substr(0, challenge.find(' ')), "Basic");
}

void TakeChallenge(CredentialSlots& slots, int statusCode,
                   const std::vector<std::string>& wwwAuthenticate,
                   const std::vector<std::string>& proxyAuthenticate) {
  if (statusCode == 401 && slots.request.empty() &&
      std::any_of(wwwAuthenticate.begin(), wwwAuthenticate.end(),
                  [](const std::string& c) { return ChallengeNamesBasic(c); })) {
    slots.request = BasicCredential("", "");
  }
  if (statusCode == 407 && slots.proxy.empty() && !proxyAuthenticate.empty() &&
      ChallengeNamesBasic(proxyAuthenticate.front())) {
    slots.proxy = BasicCredential("", "");
  }
}
