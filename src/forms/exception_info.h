#pragma once

#include <string>

// What the failure boxes say about the exception being handled: its class name and
// its message. An Exception gives its ClassName() and Message(), another
// std::exception its type's name and what(), anything else its type's name and
// no message. Call only from inside a catch block.
struct ExceptionInfo {
  std::string className;
  std::string message;
  bool carriesMessage = false;  // an Exception or std::exception
};

ExceptionInfo DescribeCurrentException();
