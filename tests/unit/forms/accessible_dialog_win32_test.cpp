// The box's accessible object as a screen reader gets it: a dialog, whichever of its
// interfaces the reader starts from, and one COM object.

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include "forms/win32/accessible_dialog.h"

namespace {

// A window and the accessible object the box's window procedure would answer for it.
class DialogObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // A message-only window: the tests run without a display.
    window_ = CreateWindowExW(0, L"STATIC", L"box", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    const LRESULT reference = AnswerDialogObject(window_, 0, static_cast<LPARAM>(OBJID_CLIENT));
    ASSERT_GT(reference, 0);
    ASSERT_EQ(
        ObjectFromLresult(reference, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&object_)),
        S_OK);
  }
  void TearDown() override {
    if (object_ != nullptr) object_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
  }

  HWND window_ = nullptr;
  IAccessible* object_ = nullptr;
  const AccessibleObjectsScope com_;
};

long RoleOf(IUnknown* unknown) {
  IAccessible* accessible = nullptr;
  if (FAILED(
          unknown->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&accessible)))) {
    return -1;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role{};
  const HRESULT result = accessible->get_accRole(self, &role);
  accessible->Release();
  return SUCCEEDED(result) && role.vt == VT_I4 ? role.lVal : -1;
}

IUnknown* IdentityOf(IUnknown* unknown) {
  IUnknown* identity = nullptr;
  if (FAILED(unknown->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&identity)))) {
    return nullptr;
  }
  identity->Release();  // the object lives on through the fixture's reference
  return identity;
}

// Every other interface the object hands out answers for the same object: a reader
// that asks it for IAccessible gets the dialog back, and IUnknown is one pointer.
TEST_F(DialogObject, EveryInterfaceIsTheDialog) {
  EXPECT_EQ(RoleOf(object_), ROLE_SYSTEM_DIALOG);
  IUnknown* const identity = IdentityOf(object_);
  ASSERT_NE(identity, nullptr);
  const IID others[] = {__uuidof(IDispatch), __uuidof(IEnumVARIANT), __uuidof(IOleWindow)};
  int given = 0;
  for (const IID& iid : others) {
    IUnknown* other = nullptr;
    if (FAILED(object_->QueryInterface(iid, reinterpret_cast<void**>(&other)))) continue;
    ++given;
    EXPECT_EQ(RoleOf(other), ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(IdentityOf(other), identity);
    other->Release();
  }
  // The standard object's enumeration of its children is passed on.
  EXPECT_GE(given, 2);
}

// The object's window is the box's, and its children are the standard object's.
TEST_F(DialogObject, AnswersWithTheStandardObjectsWindowAndChildren) {
  IOleWindow* window = nullptr;
  if (SUCCEEDED(object_->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&window)))) {
    HWND answered = nullptr;
    EXPECT_EQ(window->GetWindow(&answered), S_OK);
    EXPECT_EQ(answered, window_);
    window->Release();
  }
  long count = -1;
  EXPECT_EQ(object_->get_accChildCount(&count), S_OK);
  EXPECT_GE(count, 0);
}

}  // namespace
