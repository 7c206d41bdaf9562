#pragma once

// Wine is the Windows test bed. Where wine answers differently from Windows, a test
// accepts both answers, and only when it runs under wine.

namespace testsupport {

// True when the test program runs under wine (ntdll exports wine_get_version);
// always false on other systems.
bool UnderWine();

}  // namespace testsupport
