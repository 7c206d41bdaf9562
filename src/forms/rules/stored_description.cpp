#include "forms/rules/stored_description.h"

#include <charconv>
#include <memory>

#include "forms/rules/ui_xml.h"

// The mapping of the description's elements to the window.

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw EStoredDescriptionError("Invalid stored description: " + what);
}

std::unique_ptr<XmlElement> ReadDocument(std::string_view text) {
  try {
    return ReadXmlDocument(text);
  } catch (const XmlSyntaxError& e) {
    Fail(e.what());
  }
}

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

Rect RectValue(const XmlElement& property) {
  const XmlElement& rect = PropertyValue(property, "geometry");
  if (rect.name != "rect") Fail("geometry is not a rectangle");
  Rect bounds;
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
  const std::unique_ptr<XmlElement> ui = ReadDocument(text);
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
      form.outerSize = RectValue(*child).Dimensions();
      sized = true;
    } else if (name == "windowTitle") {
      form.caption = TextValue(*child, name);
    } else if (name == "Left") {
      form.left = NumberValue(*child, name);
    } else if (name == "Top") {
      form.top = NumberValue(*child, name);
    } else if (name == "Color") {
      form.colour = TextValue(*child, name);
    } else if (name == "Font.Color") {
      form.fontColour = TextValue(*child, name);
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
