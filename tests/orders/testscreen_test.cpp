// Every test of this program sees one 1366 x 768 screen, whichever test makes the
// application first: run together in one process, the tests otherwise took the screen of
// the first test that ran (the offscreen default, 800 x 600, for a test without an order
// screen), and the size of later dialogs followed it (the label list came out 716 wide).
#include "tests/platformwidgets/fixedscreen.h"

namespace {
const TFixedScreenOf<1366, 768> OrderTestsScreen;
} // namespace
