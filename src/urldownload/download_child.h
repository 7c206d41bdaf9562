#pragma once

// The download's child process. On Windows every download runs in a child process
// of the program's own executable, which the program ends at the download's bound:
// the system's service offers no stronger stop than an abort, which it may ignore,
// and ending the process closes the connection, frees the memory and stops the
// writes at once. The child is told its work over an inherited pipe that a variable
// in its environment names, reports over another, and shows no window. On Linux the
// download runs in the program's own process, and a child does only its proxy
// look-up (proxy_lookup_posix.h).

namespace urldownload {

// To be called first thing in main by every program that downloads (the tests'
// programs too). In a download's child it runs the download (on Linux the proxy
// look-up) and ends the process, on Windows with the download's status as its exit
// code; a Windows start whose child variable is unusable ends at once, with no
// window. Elsewhere it returns at once. Without this call the Windows download fails,
// and on Linux a look-up's child would run the program. beforeDownload, when given,
// runs in a Windows child right before the download (tests make a child fault there).
void RunDownloadChildIfAsked(void (*beforeDownload)() = nullptr);

}  // namespace urldownload
