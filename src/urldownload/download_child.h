#pragma once

// The download's child process. On Windows every download runs in a child process
// of the program's own executable, which the program ends at the download's bound:
// the system's service offers no stronger stop than an abort, which it may ignore,
// and ending the process closes the connection, frees the memory and stops the
// writes at once. The child is told its work over an inherited pipe that a variable
// in its environment names, reports over another, and shows no window. On Linux the
// download runs in the program's own process.

namespace urldownload {

// To be called first thing in main by every program that downloads (the tests'
// programs too). In a download's child it runs the download and ends the process,
// with the download's status as its exit code; a start whose child variable is
// unusable ends at once, with no window. Elsewhere it returns at once. Without this
// call the Windows download fails. beforeDownload, when given, runs in the child right
// before the download (tests make a child fault there).
void RunDownloadChildIfAsked(void (*beforeDownload)() = nullptr);

}  // namespace urldownload
