#pragma once

// What a download's child of the test programs does when a test asks it to
// (download_child_main.cpp).

namespace testsupport {

// The status a test child ends with when it finds a handle it should not have.
inline constexpr long kHandleInherited = static_cast<int>(0xE0F10001u);

}  // namespace testsupport
