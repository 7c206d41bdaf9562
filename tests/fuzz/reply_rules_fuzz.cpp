// The header list and the rules by which the client judges a reply, and the
// credentials a challenge makes it keep. Input: a status line, then header lines,
// each ending at LF (a CR before it dropped); the first byte says whether the client
// saw the server close the connection.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "http/credentials.h"
#include "http/header_list.h"
#include "http/reply_rules.h"
#include "http/text_util.h"

namespace {

using fuzzsupport::Fail;
using fuzzsupport::NextLine;

// The status code as the standard library reads the word after the first blank.
int ReferenceStatusCode(std::string_view statusLine) {
  const auto blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return -1;
  std::string_view word = statusLine.substr(blank + 1);
  word = word.substr(0, word.find(' '));
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) return -1;
  return value;
}

// The chunk size as the standard library reads the hexadecimal word before the first
// blank; 0 for anything else.
std::uint64_t ReferenceChunkSize(std::string_view line) {
  line = line.substr(0, line.find(' '));
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
  if (error != std::errc() || end != line.data() + line.size() || line.empty()) return 0;
  return value;
}

void CheckHeaderList(const HeaderList& headers) {
  std::size_t checked = 0;
  for (const auto& [name, value] : headers.Entries()) {
    if (++checked > 32) break;  // each check reads the whole list: a few show it
    if (http::Trim(name) != name || http::Trim(value) != value) {
      Fail("a header keeps blanks around its name or value");
    }
    if (!headers.Has(name)) Fail("Has() misses a header that is in the list");
    const auto values = headers.Values(name);
    if (values.empty() || values.front() != headers.Value(name)) {
      Fail("Value() is not the first of Values()");
    }
  }
}

// Decodes the Base64 text of a Basic credential.
std::string DecodeBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) Fail("Base64 text not in groups of four");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned bits = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      std::size_t value = 0;
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
      } else if ((value = kAlphabet.find(c)) == std::string_view::npos || pad > 0) {
        Fail("a byte outside Base64");
      }
      bits = (bits << 6) | static_cast<unsigned>(value);
    }
    for (int k = 0; k < 3 - pad; ++k) out += static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
  }
  return out;
}

void CheckCredentials(int status, const HeaderList& headers, std::string_view user,
                      std::string_view password) {
  const std::string credential = BasicCredential(user, password);
  if (credential.compare(0, 6, "Basic ") != 0 ||
      DecodeBase64(std::string_view(credential).substr(6)) !=
          std::string(user) + ":" + std::string(password)) {
    Fail("a Basic credential that does not decode to user:password");
  }

  CredentialSlots slots;
  TakeChallenge(slots, status, headers.Values("WWW-Authenticate"),
                headers.Values("Proxy-Authenticate"));
  const std::string empty = BasicCredential("", "");
  if ((!slots.request.empty() && (status != 401 || slots.request != empty)) ||
      (!slots.proxy.empty() && (status != 407 || slots.proxy != empty))) {
    Fail("a credential slot filled by the wrong reply or with the wrong value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool closeSeen = (data[0] & 1) != 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string_view statusLine = NextLine(text);
  const int status = ParseStatusCode(statusLine);
  if (status != ReferenceStatusCode(statusLine)) Fail("ParseStatusCode misreads the status");

  HeaderList headers;
  std::string_view lastLine;
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    lastLine = line;
    headers.AddLine(line);
    if (ParseChunkSize(line) != ReferenceChunkSize(line)) Fail("ParseChunkSize misreads a size");
  }
  CheckHeaderList(headers);

  const ReplyOutcome outcome = DecideOutcome(status, headers);
  if ((outcome == ReplyOutcome::kSkip) != (status == 100)) Fail("only a 100 is skipped");
  if (outcome == ReplyOutcome::kSuccess && (status < 200 || status > 299)) {
    Fail("success outside 200-299");
  }
  if (outcome == ReplyOutcome::kSuccess && IsRedirect(status, headers)) {
    Fail("a redirect counted as success");
  }

  const BodyPlan plan = PlanBody(status, headers);
  if ((plan.rule == BodyRule::kNone) != (status == 204)) Fail("no body other than for a 204");
  if (plan.rule == BodyRule::kLength && plan.length <= 0) Fail("a length plan without length");
  if (plan.rule != BodyRule::kLength && plan.length != 0) Fail("a length outside a length plan");

  CheckCredentials(status, headers, statusLine, lastLine);
  if (closeSeen && KeepConnectionOpen(headers, closeSeen)) Fail("kept a closed connection");
  return 0;
}
