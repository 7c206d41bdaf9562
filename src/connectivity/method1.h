#pragma once

#include <filesystem>
#include <string>

// Where Method 1 downloads to: "metoda1.txt" in the folder of programPath, its folder
// part followed directly by the name.
std::filesystem::path Method1Destination(const std::filesystem::path& programPath);

// The same beside the running program, by its path as the system keeps it: on
// Windows in UTF-16, which names every folder, whatever the ANSI code page spells.
// Empty when the system cannot tell the path.
std::filesystem::path Method1Destination();

// Method 1: has the URL download service fetch the first test file into destination;
// returns "Dziala" or "Nie dziala".
std::string RunMethod1(const std::filesystem::path& destination);

// The same steps with the download taken from url in place of the Method 1 URL.
std::string RunMethod1(const std::filesystem::path& destination, const std::string& url);
