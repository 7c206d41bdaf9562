#include "forms/rules/ui_xml.h"

#include <charconv>

const std::string* XmlElement::Attribute(std::string_view key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

const XmlElement* XmlElement::Child(std::string_view childName) const {
  for (const auto& child : children) {
    if (child->name == childName) return child.get();
  }
  return nullptr;
}

namespace {

[[noreturn]] void Fail(const std::string& what) { throw XmlSyntaxError(what); }

void AppendUtf8(std::string& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    Fail("bad character reference");
  }
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  std::unique_ptr<XmlElement> Document() {
    SkipMisc();
    if (!StartsWith("<")) Fail("no root element");
    auto root = Element(0);
    SkipMisc();
    if (pos_ != s_.size()) Fail("text after the root element");
    return root;
  }

 private:
  bool StartsWith(std::string_view what) const { return s_.substr(pos_).starts_with(what); }

  void SkipPast(std::string_view end, const char* what) {
    const auto found = s_.find(end, pos_);
    if (found == std::string_view::npos) Fail(std::string("unterminated ") + what);
    pos_ = found + end.size();
  }

  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) {
      ++pos_;
    }
  }

  // Spaces, the declaration and comments between the parts of the document.
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<?")) {
        SkipPast("?>", "declaration");
      } else if (StartsWith("<!--")) {
        SkipPast("-->", "comment");
      } else {
        return;
      }
    }
  }

  static bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
  }

  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    if (pos_ == start) Fail("name expected");
    return std::string(s_.substr(start, pos_ - start));
  }

  // Character data up to the next "<" (or the closing quote), entities decoded.
  std::string CharacterData(char stop) {
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != stop && s_[pos_] != '<') {
      if (s_[pos_] != '&') {
        out += s_[pos_++];
        continue;
      }
      const auto semicolon = s_.find(';', pos_);
      if (semicolon == std::string_view::npos || semicolon - pos_ > 12) Fail("bad entity");
      const std::string_view entity = s_.substr(pos_ + 1, semicolon - pos_ - 1);
      pos_ = semicolon + 1;
      if (entity == "amp") {
        out += '&';
      } else if (entity == "lt") {
        out += '<';
      } else if (entity == "gt") {
        out += '>';
      } else if (entity == "quot") {
        out += '"';
      } else if (entity == "apos") {
        out += '\'';
      } else if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        unsigned long code = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
          Fail("bad character reference");
        }
        AppendUtf8(out, code);
      } else {
        Fail("unknown entity");
      }
    }
    return out;
  }

  std::unique_ptr<XmlElement> Element(int depth) {
    if (depth > kMaxXmlDepth) Fail("elements nested too deeply");
    ++pos_;  // "<"
    auto element = std::make_unique<XmlElement>();
    element->name = Name();
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) Fail("unterminated tag");
      if (StartsWith("/>")) {
        pos_ += 2;
        return element;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      std::string key = Name();
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') Fail("\"=\" expected after " + key);
      ++pos_;
      SkipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) Fail("quote expected");
      const char quote = s_[pos_++];
      std::string value = CharacterData(quote);
      if (pos_ >= s_.size() || s_[pos_] != quote) Fail("unterminated attribute");
      ++pos_;
      element->attributes.emplace_back(std::move(key), std::move(value));
    }
    for (;;) {
      element->text += CharacterData('<');
      if (pos_ >= s_.size()) Fail("element " + element->name + " not closed");
      if (StartsWith("</")) {
        pos_ += 2;
        if (Name() != element->name) Fail("mismatched end of " + element->name);
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') Fail("\">\" expected");
        ++pos_;
        return element;
      }
      if (StartsWith("<!--")) {
        SkipPast("-->", "comment");
      } else if (StartsWith("<![CDATA[")) {
        pos_ += 9;
        const auto end = s_.find("]]>", pos_);
        if (end == std::string_view::npos) Fail("unterminated CDATA");
        element->text.append(s_.substr(pos_, end - pos_));
        pos_ = end + 3;
      } else if (StartsWith("<?")) {
        SkipPast("?>", "processing instruction");
      } else {
        element->children.push_back(Element(depth + 1));
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<XmlElement> ReadXmlDocument(std::string_view text) {
  return XmlReader(text).Document();
}
