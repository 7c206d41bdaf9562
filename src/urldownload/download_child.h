#pragma once

// The download's child process. On Windows every download runs in a child process
// of the program's own executable, which the program ends at the download's bound:
// the system's service offers no stronger stop than an abort, which it may ignore,
// and ending the process closes the connection, frees the memory and stops the
// writes at once. The child gets its work on its command line
// (child_process_win32.h), reports over an inherited pipe, and shows no window. On
// Linux the download runs in the program's own process.

namespace urldownload {

// To be called first thing in main by every program that downloads (the tests'
// programs too). In a download's child it runs the download and ends the process,
// with the download's status as its exit code; a start with the child's marker on a
// command line that is otherwise unusable ends at once, with no window. Any other
// start, and every start elsewhere, returns at once. Without this call the Windows
// download fails. beforeDownload, when given, runs in the child right before the
// download (tests make a child fault there).
void RunDownloadChildIfAsked(void (*beforeDownload)() = nullptr);

}  // namespace urldownload
