#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/mbcs.h"

// The text of the error box: the error's message, with one "." appended when the
// message is not empty and its last whole character's first byte, as an unsigned
// byte, is above "." (46). So "Read Timeout" gets a ".", while a message ending in
// ".", ")", "!", a space or a line break stays as it is.
std::string ErrorBoxText(std::string_view message, LeadBytePredicate isLeadByte = NoLeadBytes);

// The text of the "Application Error" box, from
// "Exception %s in module %s at %p.\r\n%s%s\r\n": the error's class name, the
// module's file name without folder, the address, the message, and a "." when the
// message is not empty and does not end in ".". The address is written by
// CodeAddressText with the size of the program's pointers.
std::string ApplicationErrorText(std::string_view className, std::string_view moduleName,
                                 const void* address, std::string_view message,
                                 LeadBytePredicate isLeadByte = NoLeadBytes);

// An address in a module's code as the "Application Error" box writes it: upper-case
// hexadecimal with two digits for each byte of a pointer of pointerBytes bytes, so 8
// digits in the 32-bit program and 16 in the 64-bit one.
std::string CodeAddressText(std::uintmax_t address, std::size_t pointerBytes);

// Caption of the one button of both boxes.
inline constexpr char kOkCaption[] = "OK";

// What Ctrl+C in a box puts on the clipboard: seven lines, each ending in CR LF,
// of a divider (27 "-"), the caption, a divider, the text unchanged, a divider, each
// button's caption without "&" followed by three spaces, and a divider.
std::string BoxClipboardText(std::string_view caption, std::string_view text,
                             const std::vector<std::string>& buttonCaptions);
