#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few file calls a staged file makes, one implementation per platform
// (staged_file_posix.cpp, staged_file_win32.cpp). Each returns 0 or the system's
// own error code.
namespace urldownload::file_calls {

using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

// Creates the file path, which must not exist yet, for writing, with the mode any
// newly created file gets.
int CreateNew(const std::string& path, Handle& handle);
// True for the code CreateNew returns when the name is taken.
bool AlreadyExists(int error);
// Writes all size bytes.
int WriteAll(Handle handle, const char* data, std::size_t size);
// Flushes the data to disk and closes the handle (closed even on failure).
int FlushAndClose(Handle handle);
void Close(Handle handle) noexcept;
// Moves from over to, replacing a file there.
int Replace(const std::string& from, const std::string& to);
void Remove(const std::string& path) noexcept;

}  // namespace urldownload::file_calls
