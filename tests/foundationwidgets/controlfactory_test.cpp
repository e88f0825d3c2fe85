/*
 * Checks the creators that build a control on a form in one call: each takes the owner, the parent
 * and the geometry plus shared settings such as name, help data, hint and font, then applies the
 * rules of its control kind. The owner records what it created, so controls can be listed and
 * found by name, and a name already in use makes placement fail with a message box. Data-bound
 * creators take a TDataSource over a dataset from the shared test helpers, and pick lists can be
 * filled by a loader installed globally with SetPickListLoader.
 */
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/radiogroup.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

// Each test builds its controls on this form, which owns and parents them.
class ControlFactoryTest : public TWithApp, public ::testing::Test {
protected:
    QWidget form;
};

// The OK button 128 wide, then a 32-px gap that shrinks to 16 while the form widens in
// 8-px steps until Cancel (85 wide) and 64 px to spare fit.
TEST_F(ControlFactoryTest, OkCancelPairWidensANarrowForm)
{
    // For a 200-wide form with OK at 10, the row needs 10 + 128 + 32 + 85 + 64 = 319. Each step
    // adds 8: width 208 with gap 24, then 216 with gap 16, after which only the form grows until
    // 10 + 128 + 16 + 85 + 64 = 303 fits at 304, and Cancel sits at 10 + 128 + 16 = 154.
    struct Case {
        int formWidth, left;
        int widthAfter, cancelLeft;
    } cases[] = {
        {200, 10, 304, 154}, // the documented case: gap 16, form 304
        {400, 10, 400, 170}, // wide enough: the 32-px gap stays
        {312, 10, 320, 162}, // one step: the gap gives 8 px and the form grows 8 px
        {0, 0, 296, 144},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formWidth);
        QWidget f;
        f.resize(c.formWidth, 100);
        TButton *cancel = nullptr;
        int okClicks = 0, cancelClicks = 0;
        // The two counters are checked only as a sum, which shows two handler calls came from the
        // two clicks.
        TButton *ok = CreateOKCancelButtonsAt(&f, &f, c.left, 20, 16, [&](QObject *) { ++okClicks; },
                                              [&](QObject *) { ++cancelClicks; }, &cancel);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(f.width(), c.widthAfter);
        EXPECT_EQ(ok->geometry(), QRect(c.left, 20, 128, 40));
        EXPECT_EQ(cancel->geometry(), QRect(c.cancelLeft, 20, 85, 40));
        EXPECT_EQ(ok->text(), QStringLiteral("确定 (Enter)"));
        EXPECT_EQ(cancel->text(), QStringLiteral("取消 (Esc)"));
        EXPECT_EQ(ok->imageIndex(), 16);
        EXPECT_EQ(cancel->imageIndex(), 48);
        EXPECT_TRUE(ok->font().bold());
        EXPECT_EQ(ok->font().pointSize(), 9);
        ok->click();
        cancel->click();
        EXPECT_EQ(okClicks + cancelClicks, 2);
    }
}

TEST_F(ControlFactoryTest, PlacementAndCommonSettings)
{
    struct TField {
        int no = 1;
    } field;
    // The help object, keyword, hint, placeholder and initial text all end up on the edit, which
    // gets an 8-point bold font here.
    QLineEdit *e = CreateEdit(&form, &form, 10, 20, 120, 24, HelpObject(&field), QStringLiteral("dynamicQty"),
                              QStringLiteral("Qty"), QStringLiteral("数量"), QStringLiteral("请输入"), true, false,
                              true, {}, QStringLiteral("12"));
    EXPECT_EQ(e->geometry(), QRect(10, 20, 120, 24));
    EXPECT_EQ(e->objectName(), QStringLiteral("dynamicQty"));
    EXPECT_EQ(HelpContextObject<TField>(e), &field);
    EXPECT_EQ(HelpKeyword(e), QStringLiteral("Qty"));
    EXPECT_EQ(e->toolTip(), QStringLiteral("数量"));
    EXPECT_EQ(e->placeholderText(), QStringLiteral("请输入"));
    EXPECT_EQ(e->font().pointSize(), 8);
    EXPECT_TRUE(e->font().bold());
    EXPECT_EQ(e->text(), QStringLiteral("12"));
    QString typed = QStringLiteral("1a2");
    int pos = 0;
    EXPECT_EQ(e->validator()->validate(typed, pos), QValidator::Invalid); // numbers only
    // The form lists only this edit so far, and the lookup by name ignores case.
    EXPECT_EQ(OwnedComponents(&form), QList<QObject *>{e});
    EXPECT_EQ(FindOwnedComponent(&form, u"DYNAMICQTY"), e);

    // Without a parent the control stays out of sight until parented.
    QLineEdit *loose = CreateEdit(&form, nullptr, 0, 0, 50, 24, 0, QString(), QString(), QString(), QString(), false,
                                  false, false, {}, QString());
    EXPECT_EQ(loose->parentWidget(), nullptr);
    EXPECT_FALSE(loose->isVisible());
    SetControlParent(loose, &form);
    EXPECT_EQ(loose->parentWidget(), &form);

    // A radio group asked for top 20 and height 30 ends at top 12, 46 high.
    TRadioGroup *g = CreateRadioGroup(&form, &form, 0, 20, 100, 30, 0, QStringLiteral("rg"), QString(), QString());
    // The top moves up 8 and the height grows 16, so the bottom moves from 50 to 58.
    EXPECT_EQ(g->geometry(), QRect(0, 12, 100, 46));
    QPlainTextEdit *memo = CreateMemo(&form, &form, 0, 0, 100, 50, 0, true);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ControlFactoryTest, DuplicateNameShowsTheErrorBoxAndLeavesTheControlUnnamed)
{
    CreatePanel(&form, &form, 0, 0, 10, 10, TAlign::None)->setObjectName(QStringLiteral("pnlMain"));
    QString shownTitle;
    // The callback runs once the error box is shown modally: it records the title and presses
    // Return so the dialog closes and the test can go on.
    WhenModalShown([&] {
        TfrmMessageDialog *d = MessageDialog();
        shownTitle = d->txtTitle->toPlainText();
        PressKey(d, Qt::Key_Return);
    });
    TButton *b = CreateButton(&form, &form, 0, 0, 80, 30, QStringLiteral("保存"), QString(), {}, 12, false);
    // PNLMAIN matches pnlMain when case is ignored, so placement returns false, the title names
    // the clash, and the control is neither named nor moved to (5, 6).
    const bool placed = PlaceControl(&form, b, 5, 6, 80, 30, 0, QStringLiteral("PNLMAIN"), QString(), QString(), true);
    EXPECT_FALSE(placed);
    EXPECT_EQ(shownTitle, QStringLiteral("PNLMAIN \n"));
    EXPECT_TRUE(b->objectName().isEmpty());
    EXPECT_EQ(b->pos(), QPoint(0, 0)); // the control stays as far as it got
}

TEST_F(ControlFactoryTest, ButtonImagesAndImageButtons)
{
    // Here image 8 brings 9 and 10 as the hot and disabled images.
    TButton *b = CreateButton(&form, &form, 0, 0, 80, 30, QStringLiteral("删除"), QString(), {}, 8, true);
    EXPECT_EQ((std::vector<int>{b->imageIndex(), b->hotImageIndex(), b->disabledImageIndex()}),
              (std::vector<int>{8, 9, 10}));
    // -1 clears all three numbers, so no state shows an image.
    SetButtonImages(b, -1);
    EXPECT_EQ((std::vector<int>{b->imageIndex(), b->hotImageIndex(), b->disabledImageIndex()}),
              (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(b->currentImageIndex(), -1);

    // The same picture 224 is made at 32 and at 16 pixels, each matching the control's size.
    TImage *full = CreateImageButton(&form, &form, 0, 0, 32, 32, QString(), QString(), true, {}, 224);
    TImage *small = CreateImageButton(&form, &form, 0, 0, 16, 16, QString(), QString(), true, {}, 224);
    EXPECT_EQ(full->picture().size(), QSize(32, 32));
    EXPECT_EQ(small->picture().size(), QSize(16, 16));
    EXPECT_EQ(GetPasswordChar(true), QLatin1Char('*'));
    EXPECT_TRUE(GetPasswordChar(false).isNull());
    EXPECT_EQ(GetDateEditFormat(true), QStringLiteral("YYYY-MM-DD HH:NN:SS"));
    EXPECT_EQ(GetDateEditFormat(false), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(MakeLabelName(QStringLiteral("dynamicQty")), QStringLiteral("Label_dynamicQty"));
}

// A fixed item list never offers a refresh; a pick list that is not fixed does when asked.
TEST_F(ControlFactoryTest, PickListsAndTheirRefreshButton)
{
    TStringList items;
    items.Add(QStringLiteral("1=是"));
    items.Add(QStringLiteral("0=否"));
    int refreshes = 0;
    const TNotifyEvent refresh = [&](QObject *) { ++refreshes; };
    // Items are key=text pairs: the default key 0 selects the second item's text, and a given item
    // list gets no refresh button even with a handler.
    TComboBoxEh *fixed = CreateDBComboBoxEhWithItems(&form, &form, 0, 0, 120, 24, 0, QStringLiteral("cb1"),
                                                     QStringLiteral("Flag"), QString(), QString(), {},
                                                     QStringLiteral("0"), {}, refresh, &items);
    EXPECT_EQ(fixed->editButton(), nullptr);
    EXPECT_EQ(fixed->count(), 2);
    EXPECT_EQ(fixed->currentText(), QStringLiteral("否"));
    EXPECT_EQ(fixed->selectedKey(), QStringLiteral("0"));
    EXPECT_EQ(fixed->dropDownRows(), 32);

    // The loader fills every pick list created while it is installed; reporting the list as not
    // fixed lets the refresh button appear. It is removed right after so later creators are
    // unaffected.
    SetPickListLoader([](TComboBoxEh *combo, const QString &field, bool, bool &fixedList, bool) {
        combo->addKeyedItem(field + QStringLiteral("一"), QStringLiteral("1"));
        fixedList = false;
        return true;
    });
    TComboBoxEh *loaded = CreateDBComboBoxEh(&form, &form, 0, 0, 120, 24, 0, QStringLiteral("cb2"),
                                             QStringLiteral("仓库"), QString(), QString(), {}, QString(), {}, refresh);
    SetPickListLoader({});
    ASSERT_NE(loaded->editButton(), nullptr);
    EXPECT_EQ(loaded->itemText(0), QStringLiteral("仓库一"));
    // No default key was given, so nothing is selected.
    EXPECT_EQ(loaded->currentIndex(), -1);
    EXPECT_EQ(loaded->editButton()->toolTip(), QStringLiteral("刷新"));
    loaded->editButton()->click();
    EXPECT_EQ(refreshes, 1);
    // Without a refresh handler no button is added.
    TComboBoxEh *noHandler = CreateDBComboBoxEh(&form, &form, 0, 0, 120, 24, 0, QStringLiteral("cb3"),
                                                QStringLiteral("x"), QString(), QString(), {}, QString(), {}, {});
    EXPECT_EQ(noHandler->editButton(), nullptr);
}

TEST_F(ControlFactoryTest, DataBoundCreators)
{
    TClientDataSet ds;
    defineFields(ds, {{"GoodsName", TFieldType::WideString}, {"Qty", TFieldType::Integer}});
    appendRows(ds, {{QStringLiteral("螺丝"), 3}});
    TDataSource source(&ds);
    // The edit shows the current record's text; being read-only gives it the button-face
    // background.
    TDBEdit *edit = CreateDBEdit(&form, &form, 0, 0, 100, 24, 0, QStringLiteral("edtName"), QStringLiteral("GoodsName"),
                                 QString(), QString(), QChar(), {}, &source, true, false);
    EXPECT_EQ(edit->text(), QStringLiteral("螺丝"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), ToQColor(TColors::BtnFace));

    int pressed = 0;
    TDBButtonEdit *readOnly = CreateDBButtonEdit(&form, &form, 0, 0, 100, 24, 0, QStringLiteral("be1"),
                                                 QStringLiteral("GoodsName"), QString(), QString(), {}, &source,
                                                 [&](QObject *) { ++pressed; }, true);
    // The read-only button edit is disabled as a whole yet keeps its button visible.
    EXPECT_FALSE(readOnly->isEnabled());
    EXPECT_TRUE(readOnly->buttonVisible());
    TDBButtonEdit *editable = CreateDBButtonEdit(&form, &form, 0, 0, 100, 24, 0, QStringLiteral("be2"),
                                                 QStringLiteral("GoodsName"), QString(), QString(), {}, &source,
                                                 [&](QObject *) { ++pressed; }, false);
    EXPECT_TRUE(editable->isEnabled());
    EXPECT_TRUE(editable->isReadOnly()); // as text: the value changes only through the button
    editable->clickButton();
    EXPECT_EQ(pressed, 1);

    // The grid gets one footer row, rows 17 px high and one column per field, two here.
    TDBGridEh *grid = CreateDBGridEh(&form, &form, 0, 0, 300, 200, &source);
    EXPECT_EQ(grid->footerRowCount(), 1);
    EXPECT_EQ(grid->rowHeight(), 17);
    EXPECT_EQ(grid->gridColumnCount(), 2);

    TDataSource *own = nullptr;
    TClientDataSet *ownData = nullptr;
    // Both out parameters are filled, and the new source is connected to the new dataset.
    EXPECT_TRUE(CreateClientDataSetWithSource(&form, own, ownData));
    EXPECT_EQ(own->dataSet(), ownData);
}

// Caption labels: right-aligned, font a third of the height; the input moves beside it with
// a font half the height.
TEST_F(ControlFactoryTest, CaptionedInputsAndBadges)
{
    // The label is 128 wide at x 8, then comes a 4-px gap, so the edit starts at 8 + 128 + 4 =
    // 140. A height of 24 gives the label font 24 / 3 = 8 and the edit font 24 / 2 = 12.
    QLineEdit *e = CreateLabeledEdit(&form, &form, 8, 16, 128, 200, 24, 4, 0, QStringLiteral("lblName"),
                                     QStringLiteral("edtName"), QStringLiteral("名称"), QString(), QString(), QChar(),
                                     TColors::Red, false, false, false, {}, QString());
    auto *label = FindOwnedComponentAs<TLabel>(&form, u"lblName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(8, 16, 128, 24));
    EXPECT_EQ(label->font().pointSize(), 8);
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(e->geometry(), QRect(8 + 128 + 4, 16, 200, 24));
    EXPECT_EQ(e->font().pointSize(), 12);
    EXPECT_EQ(e->toolTip(), QStringLiteral("名称"));

    TShape *shape = nullptr;
    // The shape comes back through the last argument as a red ellipse with the label's own
    // geometry, and the label starts hidden.
    TLabel *badge = CreateMarkedLabel(&form, &form, 50, 60, 20, 20, QStringLiteral("shpCount"),
                                      QStringLiteral("lblCount"), QString(), Qt::AlignCenter, TColors::White, {}, true,
                                      false, &shape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->geometry(), badge->geometry());
    EXPECT_EQ(shape->shape(), TShapeKind::Ellipse);
    EXPECT_EQ(shape->brushColor(), QColor(255, 0, 0));
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->objectName(), QStringLiteral("lblCount"));

    // The label starts after a space as wide as the height, 32, plus a 4-px gap: 10 + 32 + 4 = 46.
    TLabel *link = CreateImageWithLabel(&form, &form, 10, 10, 100, 32, 152, QStringLiteral("帮助 (F1)"), QString(),
                                        QString(), TColors::Blue, false, {});
    EXPECT_EQ(link->geometry(), QRect(10 + 32 + 4, 10, 100, 32));
}
