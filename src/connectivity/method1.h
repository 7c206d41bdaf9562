#pragma once

#include <string>

// Method 1: has the URL download service fetch the first test file into
// "metoda1.txt" in the folder of programPath; returns "Dziala" or "Nie dziala".
std::string RunMethod1(const std::string& programPath);

// The same steps with the download taken from url in place of the Method 1 URL.
std::string RunMethod1(const std::string& programPath, const std::string& url);
