#pragma once

#include <string>
#include <utility>

#include "net/errors.h"

// A reply the client does not accept: a failing status, a redirect or an
// authentication challenge. The message is the reply's status line exactly as
// received (without its line break); the error also carries the status code and
// the reply's body as far as the client kept it (see kMaxKeptErrorBody in
// limits.h).
class EIdHTTPProtocolException : public EIdException {
 public:
  EIdHTTPProtocolException(std::string statusLine, int errorCode, std::string body)
      : EIdException(std::move(statusLine)), errorCode_(errorCode), body_(std::move(body)) {}

  int ErrorCode() const noexcept { return errorCode_; }
  const std::string& ErrorMessage() const noexcept { return body_; }
  const char* ClassName() const noexcept override { return "EIdHTTPProtocolException"; }

 private:
  int errorCode_;
  std::string body_;
};

// The header block of an exchange outgrew http::kMaxHeaderBlockBytes; the
// client closes the connection.
class EIdMaxHeaderSizeExceeded : public EIdException {
 public:
  EIdMaxHeaderSizeExceeded() : EIdException("Max header size exceeded.") {}
  const char* ClassName() const noexcept override { return "EIdMaxHeaderSizeExceeded"; }
};

// The text of the error raised when a reply with a success status lost its
// connection inside the header block; it is a plain EIdException.
inline constexpr const char kUndefinedSituation[] = "Undefined situation";
