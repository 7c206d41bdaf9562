#pragma once

/* The exit statuses of the proxy look-up's helper (proxy_lookup_helper.c), as the
 * program reads them (proxy_lookup_posix.cpp). C and C++ alike. */

enum ProxyLookupStatus {
  kProxyLookupReported = 0,  /* the report is written */
  kProxyLookupFailed = 1,    /* the resolver failed, or the report could not be written */
  kProxyLookupUsage = 2,     /* not one URL on the command line */
  kProxyLookupNoResolver = 3 /* the resolver cannot be loaded: no look-up again in the run */
};
