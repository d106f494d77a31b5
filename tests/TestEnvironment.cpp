// Linked into every test program: the source tree for the tests that read its files, and a
// cache directory of the build's own, so no test reads or writes the user's font caches (the
// programs the tests start inherit it). Set before main, so a test program run by hand behaves
// as under ctest.
#include "TestEnvironment.h"

namespace
{
const bool EnvironmentSet = [] {
    SetTestEnvironmentVariable("TUVELKA_SOURCE_DIR", TUVELKA_TEST_SOURCE_DIR, false);
    SetTestEnvironmentVariable("XDG_CACHE_HOME", TUVELKA_TEST_CACHE_HOME, true);
    return true;
}();
}    // namespace
