#pragma once

#include <string>

#include "core/exception.h"

// The network layer's errors. Their messages are the texts the user reads in the
// error box, so each is fixed to the letter.
P1_DECLARE_EXCEPTION(EIdException, Exception);

// "Socket Error # <code>" CR LF and the code's text (see socket_errors.h).
class EIdSocketError : public EIdException {
 public:
  explicit EIdSocketError(int code);
  int LastError() const noexcept { return code_; }
  const char* ClassName() const noexcept override { return "EIdSocketError"; }

 private:
  int code_;
};

class EIdConnClosedGracefully : public EIdException {
 public:
  EIdConnClosedGracefully() : EIdException("Connection Closed Gracefully.") {}
  const char* ClassName() const noexcept override { return "EIdConnClosedGracefully"; }
};

class EIdReadTimeout : public EIdException {
 public:
  EIdReadTimeout() : EIdException("Read Timeout") {}
  const char* ClassName() const noexcept override { return "EIdReadTimeout"; }
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
 public:
  EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
  const char* ClassName() const noexcept override { return "EIdReadLnMaxLineLengthExceeded"; }
};
