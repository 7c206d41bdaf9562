// With libcurl the download runs in the program's own process; the child a start may
// be asked to be is a download's proxy look-up (proxy_lookup_posix.h).

#include "urldownload/download_child.h"
#include "urldownload/proxy_lookup_posix.h"

namespace urldownload {

void RunDownloadChildIfAsked(void (*)()) { RunProxyLookupIfAsked(); }

}  // namespace urldownload
