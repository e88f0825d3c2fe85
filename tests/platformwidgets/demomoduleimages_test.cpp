// Every module of the demo account set shows a picture of what it holds: a number of the
// icon table that carries a real picture (not a drawn placeholder tile, not a hot or
// disabled form), and never one that reads as stopping, undoing, deleting or an error.
#include "platform/widgets/iconimages.h"
#include "platform/widgets/icontable.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The demo's module table as the seed ships it: code, name and image number per row.
struct TModuleRow {
    QString code, name;
    QString image;
};

std::vector<TModuleRow> demoModules()
{
    QFile file(qEnvironmentVariable("TESMORA_SOURCE_DIR") + QStringLiteral("/appserver/seed/data/Module.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList header = lines.value(0).split(u'\t');
    const int code = int(header.indexOf(QStringLiteral("ModuleCode")));
    const int name = int(header.indexOf(QStringLiteral("ModuleName")));
    const int image = int(header.indexOf(QStringLiteral("ImageIndex")));
    std::vector<TModuleRow> rows;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList v = lines[i].split(u'\t');
        rows.push_back({v.value(code), v.value(name), v.value(image)});
    }
    return rows;
}

// The theme's name of the picture behind a number, empty for a drawn tile.
QString pictureName(int number)
{
    const int base = number - number % 4;
    for (int i = 0; i < EmbeddedIconCount; ++i)
        if (EmbeddedIcons[i].number == base)
            return QString::fromLatin1(EmbeddedIcons[i].name);
    return {};
}

} // namespace

TEST(DemoModuleImagesTest, EveryModuleShowsAPictureOfWhatItHolds)
{
    TestApp();
    const std::vector<TModuleRow> modules = demoModules();
    ASSERT_GT(modules.size(), 150u) << "the seed's module table";
    // Pictures that tell the user something went wrong or is being taken back.
    const QSet<QString> misleading{QStringLiteral("process-stop"), QStringLiteral("edit-undo"),
                                   QStringLiteral("edit-delete"),  QStringLiteral("edit-clear"),
                                   QStringLiteral("dialog-error"), QStringLiteral("dialog-warning"),
                                   QStringLiteral("user-trash")};
    for (const TModuleRow &m : modules) {
        SCOPED_TRACE((m.code + u' ' + m.name).toStdString());
        bool isNumber = false;
        const int image = m.image.toInt(&isNumber);
        ASSERT_TRUE(isNumber) << "image " << m.image.toStdString();
        ASSERT_TRUE(BaseIcons().isValidIndex(image)) << image;
        EXPECT_EQ(image % 4, 0) << image << " is a hot or disabled form";
        EXPECT_TRUE(BaseIcons().hasSymbol(image)) << image << " is a drawn tile, no picture";
        EXPECT_FALSE(misleading.contains(pictureName(image))) << image << " " << pictureName(image).toStdString();
    }
}
