// The base-data list screen's operating bar on an 800-px screen: the base width is
// 800 div 10 = 80 (below the cap of 104), and every width derived from it follows.
#include "tests/basedata/basedatalisttesting.h"

namespace {

using BaseDataListNarrow = TBaseDataListFixture<800>;

} // namespace

TEST_F(BaseDataListNarrow, TheButtonsTakeATenthOfTheScreen)
{
    // The base width is the screen width div 10, capped at 104: 1366 and 1040 both give 104, 1039
    // gives 103, and 9 gives 0.
    const struct {
        int screen;
        int width;
    } cases[] = {{1366, 104}, {1040, 104}, {1039, 103}, {800, 80}, {640, 64}, {9, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(OperatingButtonBaseWidth(c.screen), c.width) << c.screen;

    WithLaterScreens();
    Start();
    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.StartOrderForCustomer = [](TAppContext &, const TModuleClass &, TClientDataSet &) {};
    const struct {
        const char *code;
        // A pointer to the extra button each module adds. Its width follows the base width w = 80:
        // the sale-plan button is w + 24 = 104, and the opening-balance button is w * 3 / 2 = 120.
        TButton *TfrmBaseData::*extra;
        int extraWidth;
    } lists[] = {{"frmCustomer", &TfrmBaseData::btnAddSalePlanOrder, 80 + 24},
                 {"frmAccount", &TfrmBaseData::btnfrmInitializeAccountAmountOrder, 80 * 3 / 2}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.code);
        TfrmBaseData *list = Show(QLatin1String(l.code));
        ASSERT_NE(list, nullptr);
        int left = 0;
        // The five buttons sit side by side from x = 0 with no gaps, each 80 wide, so print starts
        // at x = 400.
        for (TButton *b : {list->btnAdd, list->btnEdit, list->btnDelete, list->btnImport, list->btnExport}) {
            EXPECT_EQ(b->geometry(), QRect(left, 0, 80, 36)) << b->text().toStdString();
            left += 80;
        }
        // The print button is w + 32 = 112 wide.
        EXPECT_EQ(list->btnPrint->geometry(), QRect(left, 0, 112, 36));
        EXPECT_EQ(list->btnExit->width(), 80);
        ASSERT_NE(list->*l.extra, nullptr);
        EXPECT_EQ((list->*l.extra)->width(), l.extraWidth);
        // The colour-size button keeps its width of 128 whatever the base width is.
        EXPECT_EQ(list->btnColorSizeGroup->width(), 128);
    }
}
