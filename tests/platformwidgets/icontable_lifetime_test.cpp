// The icon table across the life of the application object, as the program meets it at
// exit: pictures made while the object lives are released when its loop ends and when it
// goes, without making a new picture once it is gone (which Qt ends with an abort).
// Each test makes and destroys its own application object, so none uses TestApp().
#include "platform/widgets/application.h"
#include "platform/widgets/icontable.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
std::unique_ptr<TApplication> MakeApp()
{
    static int argc = 1;
    static char name[] = "tesmora-icon-lifetime-test";
    static char *argv[] = {name, nullptr};
    return std::make_unique<TApplication>(argc, argv);
}
} // namespace

TEST(IconTableLifetimeTest, PicturesMadeDuringARunLetTheApplicationObjectGo)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run); // a later application object gets its pictures again
        auto app = MakeApp();
        QPixmap during;
        QTimer::singleShot(0, app.get(), [&] {
            during = BaseIcons().pixmap(16);
            BaseIcons().smallPixmap(17);
            QCoreApplication::quit();
        });
        EXPECT_EQ(app->exec(), 0);
        EXPECT_EQ(during.size(), QSize(TIconTable::IconSize, TIconTable::IconSize));
        during = QPixmap();
        // A picture asked for after the loop (a window torn down late) is released too.
        EXPECT_FALSE(BaseIcons().icon(20).isNull());
        app.reset();
    }
}
