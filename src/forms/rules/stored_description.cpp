#include "forms/rules/stored_description.h"

#include <charconv>
#include <memory>

namespace {

// The part of XML that Designer writes: a declaration, comments, elements with
// quoted attributes, character data with the five named entities and numeric
// character references, and CDATA sections. No document type, no namespaces.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the element's own character data, pieces joined
  std::vector<std::unique_ptr<XmlElement>> children;

  const std::string* Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  const XmlElement* Child(std::string_view childName) const {
    for (const auto& child : children) {
      if (child->name == childName) return child.get();
    }
    return nullptr;
  }
};

constexpr int kMaxDepth = 32;

[[noreturn]] void Fail(const std::string& what) {
  throw EStoredDescriptionError("Invalid stored description: " + what);
}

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
    if (depth > kMaxDepth) Fail("elements nested too deeply");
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

int Number(const XmlElement& element, std::string_view what) {
  std::string_view text = element.text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    Fail(std::string(what) + " is not a number");
  }
  return value;
}

// A property's value: the text of its <string>, <number>, <bool> or <enum>.
const XmlElement& PropertyValue(const XmlElement& property, const std::string& name) {
  if (property.children.size() != 1) Fail("property " + name + " has no single value");
  return *property.children.front();
}

std::string TextValue(const XmlElement& property, const std::string& name) {
  const XmlElement& value = PropertyValue(property, name);
  if (value.name != "string" && value.name != "enum" && value.name != "bool") {
    Fail("property " + name + " is not a text");
  }
  return value.text;
}

int NumberValue(const XmlElement& property, const std::string& name) {
  const XmlElement& value = PropertyValue(property, name);
  if (value.name != "number") Fail("property " + name + " is not a number");
  return Number(value, name);
}

TRect RectValue(const XmlElement& property) {
  const XmlElement& rect = PropertyValue(property, "geometry");
  if (rect.name != "rect") Fail("geometry is not a rectangle");
  TRect bounds;
  int* const fields[] = {&bounds.x, &bounds.y, &bounds.width, &bounds.height};
  const char* const names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const XmlElement* field = rect.Child(names[i]);
    if (field == nullptr) Fail(std::string("geometry has no ") + names[i]);
    *fields[i] = Number(*field, names[i]);
  }
  if (bounds.width < 0 || bounds.height < 0) Fail("negative size");
  return bounds;
}

std::string RequiredAttribute(const XmlElement& element, std::string_view key) {
  const std::string* value = element.Attribute(key);
  if (value == nullptr) Fail(element.name + " without " + std::string(key));
  return *value;
}

ControlDescription ReadControl(const XmlElement& widget) {
  ControlDescription control;
  control.className = RequiredAttribute(widget, "class");
  control.name = RequiredAttribute(widget, "name");
  for (const auto& child : widget.children) {
    if (child->name == "widget") Fail("control " + control.name + " holds controls");
    if (child->name != "property") continue;
    const std::string name = RequiredAttribute(*child, "name");
    if (name == "geometry") {
      control.bounds = RectValue(*child);
    } else if (name == "text") {
      control.caption = TextValue(*child, name);
    } else if (name == "TabOrder") {
      control.tabOrder = NumberValue(*child, name);
    } else if (name == "OnClick") {
      control.onClick = TextValue(*child, name);
    }
  }
  return control;
}

}  // namespace

FormDescription ReadStoredDescription(std::string_view text) {
  const std::unique_ptr<XmlElement> ui = XmlReader(text).Document();
  if (ui->name != "ui") Fail("the root element is not <ui>");
  const XmlElement* window = ui->Child("widget");
  if (window == nullptr) Fail("no window");

  FormDescription form;
  if (const XmlElement* descriptionClass = ui->Child("class")) {
    form.descriptionName = descriptionClass->text;
  }
  form.name = RequiredAttribute(*window, "name");
  bool sized = false;
  for (const auto& child : window->children) {
    if (child->name == "widget") {
      form.controls.push_back(ReadControl(*child));
      continue;
    }
    if (child->name != "property") continue;
    const std::string name = RequiredAttribute(*child, "name");
    if (name == "geometry") {
      form.outerSize = RectValue(*child).Size();
      sized = true;
    } else if (name == "windowTitle") {
      form.caption = TextValue(*child, name);
    } else if (name == "Left") {
      form.left = NumberValue(*child, name);
    } else if (name == "Top") {
      form.top = NumberValue(*child, name);
    } else if (name == "Color") {
      form.color = TextValue(*child, name);
    } else if (name == "Font.Color") {
      form.fontColor = TextValue(*child, name);
    } else if (name == "Font.Name") {
      form.fontName = TextValue(*child, name);
    } else if (name == "Font.Height") {
      form.fontHeight = NumberValue(*child, name);
    } else if (name == "TextHeight") {
      form.textHeight = NumberValue(*child, name);
    }
  }
  if (!sized) Fail("the window has no size");
  return form;
}
