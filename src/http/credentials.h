#pragma once

#include <string>
#include <string_view>
#include <vector>

// The client's two credential slots: each empty at start, filled with a Basic
// credential (empty user name and password) after a challenge that names Basic,
// and never emptied again.
struct CredentialSlots {
  std::string request;  // "Authorization" value once filled
  std::string proxy;    // "Proxy-Authorization" value once filled
};

// "Basic " and the Base64 form of user + ":" + password.
std::string BasicCredential(std::string_view user, std::string_view password);

// Whether a challenge's first word (the text before its first blank) is "Basic",
// without regard to case.
bool ChallengeNamesBasic(std::string_view challenge);

// Fills the slots after a reply: a 401 with any WWW-Authenticate value naming
// Basic fills the request slot; a 407 whose first Proxy-Authenticate value names
// Basic fills the proxy slot.
void TakeChallenge(CredentialSlots& slots, int statusCode,
                   const std::vector<std::string>& wwwAuthenticate,
                   const std::vector<std::string>& proxyAuthenticate);
