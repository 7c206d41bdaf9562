#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/codepage.h"

// The texts the window layer makes: the application title, the error boxes'
// texts, what Ctrl+C in a box copies, and a button's caption as shown.

// ---- The application title ------------------------------------------------------

using CharLowerFunction = unsigned char (*)(unsigned char);

// The application title from the program's full file name: what follows the last
// path delimiter, cut before the first ".", and every character after the first
// lower-cased. The searches go by whole characters (isLeadByte), and a double-byte
// character is never lower-cased. "C:\Tools\PROJECT1.EXE" with delimiter "\"
// gives "Project1"; "/opt/NetProbe.Test" with "/" gives "Netprobe".
std::string DeriveApplicationTitle(std::string_view fileName, std::string_view pathDelimiters,
                                   LeadBytePredicate isLeadByte, CharLowerFunction lower);

// ---- The error texts and the boxes' copy ---------------------------------------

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

// What a message box's text reads as: the text as drawn, where an "&" is a prefix
// that is not shown ("&&" shows one "&", a lone "&" at the end nothing). A screen
// reader is given this, not the text with its prefixes.
std::string TextWithoutPrefixes(std::string_view text);

// ---- A button's caption ----------------------------------------------------------

// A button's caption has no keyboard accelerator: an "&" in it shows as itself.
// The window toolkits take "&" for an accelerator prefix, so the caption they are
// given has every "&" doubled.
std::string CaptionWithoutAccelerator(std::string_view caption);
