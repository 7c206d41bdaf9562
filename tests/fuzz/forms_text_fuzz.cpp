// The text rules of the window layer and the whole-character searches under them: the
// application title, the error boxes' texts, a box's clipboard text, the code page
// conversions, the folder part of a path; and the arithmetic of the layout: rounded
// scaling, the message box's layout and its place on the screen. The text rules run
// in a single-byte code page and in a double-byte one (Shift JIS), whose trail bytes
// may equal a delimiter.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/codepage.h"
#include "core/path.h"
#include "forms/qt/text.h"
#include "forms/rules/layout.h"
#include "forms/rules/text.h"
#include "fuzz_support.h"
#include "lead_bytes.h"

namespace {

using testsupport::IsShiftJisLeadByte;

using fuzzsupport::Fail;

// A double-byte code page lower-cases only its single-byte letters A-Z.
unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

// Where each whole character of s starts.
std::vector<bool> CharStarts(std::string_view s, LeadBytePredicate isLeadByte) {
  std::vector<bool> starts(s.size(), false);
  for (std::size_t i = 0; i < s.size();) {
    starts[i] = true;
    i += (isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  return starts;
}

bool IsSingleByteChar(std::string_view s, const std::vector<bool>& starts, std::size_t i) {
  return starts[i] && (i + 1 == s.size() || starts[i + 1]);
}

void CheckSearches(std::string_view s, std::string_view delimiters, LeadBytePredicate isLeadByte) {
  constexpr auto npos = std::string_view::npos;
  const auto starts = CharStarts(s, isLeadByte);
  std::size_t first = npos, last = npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsSingleByteChar(s, starts, i) && delimiters.find(s[i]) != npos) {
      if (first == npos) first = i;
      last = i;
    }
  }
  if (FirstDelimiter(s, delimiters, isLeadByte) != first) Fail("FirstDelimiter misses");
  if (LastDelimiter(s, delimiters, isLeadByte) != last) Fail("LastDelimiter misses");
  const std::size_t lastStart = LastCharStart(s, isLeadByte);
  if (s.empty() ? lastStart != npos : (lastStart >= s.size() || !starts[lastStart])) {
    Fail("LastCharStart is no character's start");
  }
  if (!s.empty()) {
    for (std::size_t i = lastStart + 1; i < s.size(); ++i) {
      if (starts[i]) Fail("LastCharStart is not the last character");
    }
  }
  const PathParts parts = SplitPath(s, delimiters, isLeadByte);
  if (parts.folder != s.substr(0, last == npos ? 0 : last + 1))
    Fail("SplitPath's folder is not up to the last");
  if (parts.folder.size() + parts.name.size() != s.size()) Fail("SplitPath loses bytes");
}

void CheckTitle(std::string_view fileName, std::string_view delimiters,
                LeadBytePredicate isLeadByte, CharLowerFunction lower) {
  const std::string title = DeriveApplicationTitle(fileName, delimiters, isLeadByte, lower);
  if (title.size() > fileName.size()) Fail("a title longer than the file name");
  if (LastDelimiter(title, delimiters, isLeadByte) != std::string_view::npos ||
      FirstDelimiter(title, ".", isLeadByte) != std::string_view::npos) {
    Fail("a title with a delimiter or a dot");
  }
  if (DeriveApplicationTitle(title, delimiters, isLeadByte, lower) != title) {
    Fail("the title of a title differs");
  }
}

void CheckErrorTexts(std::string_view className, std::string_view module, const void* address,
                     std::string_view message, LeadBytePredicate isLeadByte) {
  const std::string box = ErrorBoxText(message, isLeadByte);
  if (box.compare(0, message.size(), message) != 0 || box.size() > message.size() + 1 ||
      (box.size() > message.size() && box.back() != '.') || (message.empty() && !box.empty())) {
    Fail("the error box text is not the message with at most a full stop");
  }
  if (!message.empty() && box.size() == message.size() &&
      static_cast<unsigned char>(message[LastCharStart(message, isLeadByte)]) > '.') {
    Fail("no full stop after a message that needs one");
  }

  const std::string text = ApplicationErrorText(className, module, address, message, isLeadByte);
  const std::string head =
      "Exception " + std::string(className) + " in module " + std::string(module) + " at ";
  const std::size_t hexDigits = 2 * sizeof(void*);
  if (text.compare(0, head.size(), head) != 0 ||
      text.compare(head.size() + hexDigits, 3, ".\r\n") != 0 ||
      text.compare(head.size() + hexDigits + 3, message.size(), message) != 0 ||
      text.size() < head.size() + hexDigits + 3 + message.size() + 2 ||
      text.size() > head.size() + hexDigits + 3 + message.size() + 3 ||
      text.compare(text.size() - 2, 2, "\r\n") != 0) {
    Fail("the application error text is out of shape");
  }
}

void CheckClipboardText(std::string_view caption, std::string_view text,
                        const std::vector<std::string>& buttons) {
  const std::string divider = std::string(27, '-') + "\r\n";
  std::string expected =
      divider + std::string(caption) + "\r\n" + divider + std::string(text) + "\r\n" + divider;
  for (const auto& button : buttons) {
    for (const char c : button) {
      if (c != '&') expected += c;
    }
    expected += "   ";
  }
  expected += "\r\n" + divider;
  if (BoxClipboardText(caption, text, buttons) != expected) Fail("the clipboard text differs");
}

// a * b / c to the nearest whole number, halves away from zero.
void CheckMulDivRound(int a, int b, int c) {
  if (c == 0) return;  // never asked: the divisor is a screen density or a fixed ratio
  const __int128 product = static_cast<__int128>(a) * b;
  const __int128 exact = product / c;
  if (exact > std::numeric_limits<int>::max() - 1 || exact < std::numeric_limits<int>::min() + 1) {
    return;  // no window is two billion pixels wide
  }
  const __int128 q = MulDivRound(a, b, c);
  __int128 twiceError = 2 * (product - q * c);
  if (twiceError < 0) twiceError = -twiceError;
  const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
  if (twiceError > divisor) Fail("MulDivRound is not the nearest whole number");
  if (twiceError == divisor) {
    const __int128 qc = q * c;
    if ((qc < 0 ? -qc : qc) < (product < 0 ? -product : product)) {
      Fail("MulDivRound rounds a half toward zero");
    }
  }
}

void CheckCodePage(std::string_view bytes) {
  if (QStringToAnsi(AnsiToQString(bytes)) != bytes) Fail("a byte does not decode and encode back");
  // A Linux file name, taken as UTF-8, is kept in Windows-1252 as Qt would decode it.
  if (Utf8ToWindows1252(bytes) !=
      QStringToAnsi(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
    Fail("UTF-8 decodes otherwise than Qt decodes it");
  }
  const std::string_view shown = UpToZeroByte(bytes);
  if (bytes.substr(0, shown.size()) != shown || shown.find('\0') != std::string_view::npos ||
      (shown.size() < bytes.size() && bytes[shown.size()] != '\0')) {
    Fail("UpToZeroByte does not end at the first zero byte");
  }
  const QString display = AnsiToDisplayText(shown);
  if (display.contains(QChar('\r')) || display.size() > static_cast<qsizetype>(shown.size())) {
    Fail("the display text keeps a CR or grows");
  }
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

// Sizes are those of real screens and fonts: no window is two billion pixels wide.
void CheckLayout(FuzzedDataProvider& input) {
  const int height = input.ConsumeIntegralInRange(-1000, 1000);
  const int pixelsPerInch = input.ConsumeIntegralInRange(24, 1200);
  if (ScaleFontHeight(height, kDesignPixelsPerInch) != height) Fail("a font scaled by 1 changed");
  if ((ScaleFontHeight(height, pixelsPerInch) < 0) !=
      (height < 0 && height * pixelsPerInch <= -48)) {
    Fail("a font height changed its sign");
  }

  Rect bounds;
  bounds.x = input.ConsumeIntegralInRange(-20000, 20000);
  bounds.y = input.ConsumeIntegralInRange(-20000, 20000);
  bounds.width = input.ConsumeIntegralInRange(0, 20000);
  bounds.height = input.ConsumeIntegralInRange(0, 20000);
  if (ScaleControlBounds(bounds, pixelsPerInch, pixelsPerInch) != bounds) {
    Fail("bounds scaled by 1 changed");
  }
  const Rect scaled = ScaleControlBounds(bounds, pixelsPerInch, kDesignPixelsPerInch);
  if (scaled.width < 0 || scaled.height < 0) Fail("scaled bounds of negative size");

  const int alphabetWidth = input.ConsumeIntegralInRange(0, 52 * 200);
  const int lineHeight = input.ConsumeIntegralInRange(1, 500);
  const int okWidth = input.ConsumeIntegralInRange(0, 2000);
  const MessageBoxSpacing spacing = ComputeMessageBoxSpacing(alphabetWidth, lineHeight, okWidth);
  if (spacing.buttonWidth < okWidth + 8) Fail("a button narrower than its caption");
  const int screenWidth = input.ConsumeIntegralInRange(1, 16384);
  const Size text{input.ConsumeIntegralInRange(0, MessageTextWrapWidth(screenWidth)),
                  input.ConsumeIntegralInRange(0, 1 << 20)};
  const MessageBoxLayout layout = LayOutMessageBox(spacing, text);
  const Rect client{0, 0, layout.clientSize.width, layout.clientSize.height};
  if (layout.textRect.Dimensions() != text || !Inside(layout.textRect, client) ||
      !Inside(layout.buttonRect, client) || layout.buttonRect.y < layout.textRect.Bottom()) {
    Fail("the text and the button do not fit the box one above the other");
  }
  const int leftGap = layout.buttonRect.x;
  const int rightGap = client.Right() - layout.buttonRect.Right();
  if (leftGap - rightGap > 1 || rightGap - leftGap > 1) Fail("the button is not centred");

  const Rect screen{input.ConsumeIntegralInRange(-32768, 32767),
                    input.ConsumeIntegralInRange(-32768, 32767), screenWidth,
                    input.ConsumeIntegralInRange(1, 16384)};
  const Size box{input.ConsumeIntegralInRange(0, 1 << 20),
                 input.ConsumeIntegralInRange(0, 1 << 20)};
  const Point at = CentreOnScreen(screen, box);
  if (at.x < screen.x || at.y < screen.y) Fail("a box left of or above its screen");
  const Rect placed{at.x, at.y, box.width, box.height};
  if (box.width <= screen.width && box.height <= screen.height && !Inside(placed, screen)) {
    Fail("a box that fits is not on its screen");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool doubleByte = input.ConsumeBool();
  const LeadBytePredicate isLeadByte = doubleByte ? IsShiftJisLeadByte : NoLeadBytes;
  const CharLowerFunction lower = doubleByte ? AsciiLower : AnsiLower;
  const int a = input.ConsumeIntegral<int>();
  const int b = input.ConsumeIntegral<int>();
  const int c = input.ConsumeIntegral<int>();
  const auto address = reinterpret_cast<const void*>(input.ConsumeIntegral<std::uintptr_t>());
  CheckLayout(input);  // numbers come from the input's end, texts from its start
  const std::string first = input.ConsumeRandomLengthString();
  const std::string second = input.ConsumeRandomLengthString();
  std::vector<std::string> buttons;
  while (input.remaining_bytes() > 0 && buttons.size() < 4) {
    buttons.push_back(input.ConsumeRandomLengthString());
  }

  for (const std::string_view delimiters :
       {kPosixPathDelimiters, kWindowsPathDelimiters, std::string_view(".")}) {
    CheckSearches(first, delimiters, isLeadByte);
    CheckTitle(first, delimiters, isLeadByte, lower);
  }
  CheckErrorTexts(first, second, address, second, isLeadByte);
  CheckClipboardText(first, second, buttons);
  CheckMulDivRound(a, b, c);
  CheckCodePage(first);
  return 0;
}
