#pragma once

// The download's child process. On Windows every download runs in a child process
// of the program's own executable, which the program ends at the download's bound:
// the system's service offers no stronger stop than an abort, which it may ignore,
// and ending the process closes the connection, frees the memory and stops the
// writes at once. The child is told its work over an inherited pipe that a marker in
// its environment names, and shows no window.

namespace urldownload {

// To be called first thing in main by every program that downloads (the tests'
// programs too). In a download's child it runs the download and ends the process;
// elsewhere it returns at once. Without this call the Windows download fails.
void RunDownloadChildIfAsked();

}  // namespace urldownload
