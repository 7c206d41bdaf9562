#pragma once

#include <string>

// The application title, derived once from the running program's file name: it
// labels the taskbar entry and captions both boxes.
const std::string& ApplicationTitle();

// The title derived from the program's file name now.
std::string ProgramTitle();
