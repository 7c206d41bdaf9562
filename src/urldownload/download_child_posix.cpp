// With libcurl the download runs in the program's own process: no child to run.

#include "urldownload/download_child.h"

namespace urldownload {

void RunDownloadChildIfAsked(void (*)()) {}

}  // namespace urldownload
