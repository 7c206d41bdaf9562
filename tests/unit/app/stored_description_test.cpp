#include "forms/rules/stored_description.h"

#include <gtest/gtest.h>

#include "forms/form.h"

namespace {

// The description the program keeps as TFORM1 (Unit1.ui) holds the window and
// buttons as designed.
TEST(MainWindowDescription, HoldsTheDesignedWindow) {
  const FormDescription d = ReadStoredDescription(LoadStoredDescription("TFORM1"));
  EXPECT_EQ(d.descriptionName, "TFORM1");
  EXPECT_EQ(d.name, "Form1");
  EXPECT_EQ(d.caption, "Form1");
  EXPECT_EQ(d.left, 192);
  EXPECT_EQ(d.top, 114);
  EXPECT_EQ(d.outerSize, (Size{312, 215}));
  EXPECT_EQ(d.colour, "clBtnFace");
  EXPECT_EQ(d.fontColour, "clWindowText");
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontHeight, -11);
  EXPECT_EQ(d.textHeight, 13);
  ASSERT_EQ(d.controls.size(), 2u);
  const struct {
    const char* name;
    const char* caption;
    Rect bounds;
    int tabOrder;
    const char* onClick;
  } expected[] = {{"Button1", "Metoda 1", {16, 8, 75, 25}, 0, "Button1Click"},
                  {"Button2", "Metoda 2", {104, 8, 75, 25}, 1, "Button2Click"}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d.controls[i].className, "TButton");
    EXPECT_EQ(d.controls[i].name, expected[i].name);
    EXPECT_EQ(d.controls[i].caption, expected[i].caption);
    EXPECT_EQ(d.controls[i].bounds, expected[i].bounds);
    EXPECT_EQ(d.controls[i].tabOrder, expected[i].tabOrder);
    EXPECT_EQ(d.controls[i].onClick, expected[i].onClick);
  }
}

TEST(MainWindowDescription, AMissingDescriptionIsAnError) {
  EXPECT_THROW(LoadStoredDescription("TFORM9"), Exception);
}

}  // namespace
