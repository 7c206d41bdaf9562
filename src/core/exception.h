#pragma once

#include <exception>
#include <string>

// The base of every error the program raises: it carries a message text, a
// single-byte string that may be empty and may hold line breaks. The error box
// shows the message; ClassName() names the error's kind for the start-up
// failure box.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// Declares an error class Name derived from Base whose ClassName() is "Name".
#define P1_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }
