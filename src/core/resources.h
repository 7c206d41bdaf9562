#pragma once

#include <optional>
#include <string>

// Data the build keeps inside the program under a name: the stored description
// "TFORM1" on both systems, and on Linux, which has no icon resources, the program
// icon "MAINICON" as an XPM picture. Windows keeps them as resources of type RCDATA
// (the icon there is the ICON resource MAINICON); Linux as a table the build
// generates from the same files. Nothing when there is none.
std::optional<std::string> FindProgramResource(const std::string& name);

#ifndef _WIN32
#include <cstddef>
#include <span>

struct ProgramResource {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};

// The table of a program built with resources (generated into it by the build);
// a program without any links the empty one of core.
std::span<const ProgramResource> ProgramResources();
#endif
