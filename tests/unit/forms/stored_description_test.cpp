#include "forms/rules/stored_description.h"

#include <gtest/gtest.h>

namespace {

// A small description in the shape Designer writes, with the XML features the
// reader accepts: declaration, comments, entities, character references, CDATA.
constexpr char kDescription[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<ui version="4.0">
 <class>TFORMX</class>
 <widget class="TForm" name="FormX">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <property name="windowTitle"><string notr="true">A &amp; B &lt;&#67;&#x44;&gt;</string></property>
  <property name="Left" stdset="0"><number>-5</number></property>
  <property name="Top" stdset="0"><number> 7 </number></property>
  <property name="Color" stdset="0"><string>clBtnFace</string></property>
  <property name="Font.Height" stdset="0"><number>-11</number></property>
  <property name="Font.Name" stdset="0"><string><![CDATA[MS <Sans> Serif]]></string></property>
  <property name="TextHeight" stdset="0"><number>13</number></property>
  <widget class="TButton" name="B2">
   <property name="geometry"><rect><x>104</x><y>8</y><width>75</width><height>25</height></rect></property>
   <property name="text"><string>Zwei &#xE9;</string></property>
   <property name="TabOrder" stdset="0"><number>1</number></property>
  </widget>
  <widget class='TButton' name='B1'>
   <property name="geometry"><rect><x>16</x><y>8</y><width>75</width><height>25</height></rect></property>
   <property name="OnClick" stdset="0"><string>B1Click</string></property>
  </widget>
 </widget>
 <customwidgets/>
</ui>
)";

TEST(StoredDescription, ReadsWindowAndControls) {
  const FormDescription d = ReadStoredDescription(kDescription);
  EXPECT_EQ(d.descriptionName, "TFORMX");
  EXPECT_EQ(d.name, "FormX");
  EXPECT_EQ(d.caption, "A & B <CD>");
  EXPECT_EQ(d.left, -5);
  EXPECT_EQ(d.top, 7);
  EXPECT_EQ(d.outerSize, (Size{300, 200}));
  EXPECT_EQ(d.colour, "clBtnFace");
  EXPECT_EQ(d.fontColour, "");
  EXPECT_EQ(d.fontName, "MS <Sans> Serif");
  EXPECT_EQ(d.fontHeight, -11);
  EXPECT_EQ(d.textHeight, 13);
  ASSERT_EQ(d.controls.size(), 2u);
  EXPECT_EQ(d.controls[0].name, "B2");
  EXPECT_EQ(d.controls[0].caption, "Zwei \xC3\xA9");  // UTF-8, as the file has it
  EXPECT_EQ(d.controls[0].bounds, (Rect{104, 8, 75, 25}));
  EXPECT_EQ(d.controls[0].tabOrder, 1);
  EXPECT_EQ(d.controls[0].onClick, "");
  EXPECT_EQ(d.controls[1].className, "TButton");
  EXPECT_EQ(d.controls[1].onClick, "B1Click");
  EXPECT_EQ(d.controls[1].tabOrder, 0);
}

TEST(StoredDescription, BrokenTextIsAClearError) {
  const std::string good = kDescription;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::pair<std::string, const char*> cases[] = {
      {"", "no root element"},
      {good.substr(0, good.find("<customwidgets/>")), "element ui not closed"},
      {good + "<more/>", "text after the root element"},
      {replaced("</ui>", "</uj>"), "mismatched end of ui"},
      {replaced("&amp;", "&nbsp;"), "unknown entity"},
      {replaced("&#67;", "&#0;"), "bad character reference"},
      {replaced("&#67;", "&#x110000;"), "bad character reference"},
      {replaced("&#67;", "&#6x;"), "bad character reference"},
      {replaced("<number>-5</number>", "<number>five</number>"), "Left is not a number"},
      {replaced("<number>-5</number>", "<number>99999999999</number>"), "Left is not a number"},
      {replaced("<number>-5</number>", "<string>-5</string>"), "Left is not a number"},
      {replaced("<width>300</width>", "<width>-1</width>"), "negative size"},
      {replaced("<height>200</height>", ""), "geometry has no height"},
      {replaced("<ui version", "<xx version"), "mismatched end of xx"},
      {"<xx/>", "root element is not <ui>"},
      {replaced("name=\"FormX\"", ""), "widget without name"},
      {replaced("name=\"B2\">", "name=\"B2\"><widget class=\"TButton\" name=\"In\"/>"),
       "control B2 holds controls"},
      {replaced("</ui>", "</ui><!-- open"), "unterminated comment"},
      {replaced("class=\"TForm\"", "class=\"TForm"), "\"=\" expected"},
  };
  for (const auto& [text, what] : cases) {
    try {
      ReadStoredDescription(text);
      ADD_FAILURE() << "accepted: " << what;
    } catch (const EStoredDescriptionError& e) {
      EXPECT_NE(e.Message().find("Invalid stored description: "), std::string::npos);
      EXPECT_NE(e.Message().find(what), std::string::npos) << e.Message();
    }
  }
}

TEST(StoredDescription, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string deep = "<ui>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_THROW(ReadStoredDescription(deep), EStoredDescriptionError);
}

}  // namespace
