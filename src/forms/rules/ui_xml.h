#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A reader of the part of XML that Designer writes: a declaration, comments,
// elements with quoted attributes, character data with the five named entities
// and numeric character references, and CDATA sections. No document type, no
// namespaces. Elements nest at most kMaxXmlDepth deep.

inline constexpr int kMaxXmlDepth = 32;

// What is wrong with a text that is not such XML.
class XmlSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the element's own character data, pieces joined
  std::vector<std::unique_ptr<XmlElement>> children;

  // The attribute's value, or null.
  const std::string* Attribute(std::string_view key) const;
  // The first child of that name, or null.
  const XmlElement* Child(std::string_view childName) const;
};

// The document's root element; throws XmlSyntaxError.
std::unique_ptr<XmlElement> ReadXmlDocument(std::string_view text);
