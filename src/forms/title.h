#pragma once

#include <string>

// The application title, derived once from the running program's file name (see
// DeriveApplicationTitle): it labels the taskbar entry and captions both boxes.
const std::string& ApplicationTitle();
