// Compiled into every test executable: gives each test the folders of this build and
// the offscreen display, unless the caller already set them (a screenshot run under
// Xvfb sets QT_QPA_PLATFORM=xcb). ctest's per-test ENVIRONMENT cannot carry several
// variables through test discovery, so they are set here.
#include <cstdlib>

namespace {
struct TTestEnvironment {
    TTestEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("TESMORA_SOURCE_DIR", TESMORA_TEST_SOURCE_DIR, 0);
        setenv("TESMORA_BINARY_DIR", TESMORA_TEST_BINARY_DIR, 0);
    }
};
const TTestEnvironment testEnvironment;
} // namespace
