// The two-list chooser: the button column's arithmetic and the dialog's width, the layout on
// a host panel (labels, the grids with their marks and columns, the buttons by the flags),
// the rows already chosen taken out of the source, the moves between and within the lists,
// and the dialog: F4 and a double click add, Ctrl+Enter confirms, the required check keeps it
// open, a cancel leaves the rows as moved, the extra buttons stand left of OK.
#include "basedata/selectmultiitem.h"

#include "foundation/widgets/messageroutines.h"
#include "metadata/core/modulemetadata.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "shell/grids/modulegrid.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>

namespace {

using CacheFixture::addRow;
using CacheFixture::column;

// Module number under which SetUp registers the fixture module; every field descriptor below is
// added to it.
constexpr int ModuleNo = 9101;

// Each test gets fresh metadata with five field descriptors in `list`, two datasets of identical
// structure, and a host widget that `buildOnPanel` creates anew on each call.
class SelectMultiItemTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        MetadataFixture::addModule(md, ModuleNo, QStringLiteral("frmPairs"), QStringLiteral("BaseData"));
        // Only ItemNo is hidden, only Note is required, and ItemNo and ItemCode are read-only. The
        // widths of the visible fields (80 + 120 + 100 + 60) set the dialog width.
        const struct {
            const char *name;
            int width;
            bool visible;
            bool required;
            bool readOnly;
        } fields[] = {
            {"ItemNo", 48, false, false, true},
            {"ItemCode", 80, true, false, true},
            {"ItemName", 120, true, false, false},
            {"Note", 100, true, true, false},
            {"Weight", 60, true, false, false},
        };
        for (const auto &f : fields) {
            // One descriptor per call. `list` keeps the table order, so `list[c]` lines up with
            // grid column `c` in the layout test.
            TModuleFieldClass *field = MetadataFixture::addFields(md, ModuleNo, 1, {QLatin1String(f.name)});
            field->FieldCaption = QLatin1String(f.name);
            field->ColumnWidth = f.width;
            field->VisibleFlag = f.visible;
            field->RequiredFlag = f.required;
            field->ReadOnlyFlag = f.readOnly;
            list << field;
        }
        // Both sides get the same five fields, so a moved row can carry every field, including the
        // Float weight.
        for (TClientDataSet *ds : {&source, &selected})
            CacheFixture::define(*ds, {{QStringLiteral("ItemNo"), TFieldType::Integer},
                                       {QStringLiteral("ItemCode"), TFieldType::WideString, 20},
                                       {QStringLiteral("ItemName"), TFieldType::WideString, 40},
                                       {QStringLiteral("Note"), TFieldType::WideString, 40},
                                       {QStringLiteral("Weight"), TFieldType::Float}});
    }

    // Rows "A".."E" (numbers 1..5) in the source, a note on each.
    void fillSource(int count = 5)
    {
        // Row i has number i, code letter i, the note "n" and weight 1.5 * i. For example B weighs
        // 3.0 and D weighs 6.0.
        for (int i = 1; i <= count; ++i)
            addRow(source, {i, QString(QChar(u'A' + i - 1)), QStringLiteral("item %1").arg(i), QStringLiteral("n"),
                            1.5 * i});
        // The cursor starts on A, so an F4 with no positioning adds A.
        source.First();
    }
    // The chooser on a panel of a host form of the given size.
    TPanel *buildOnPanel(int width, int height, bool addAll, bool moves)
    {
        // Assigning a new host destroys the previous one and the widgets parented to it. The flag
        // loop can then rebuild on the same fixture, and the lookups find only the latest build.
        host = std::make_unique<QWidget>();
        TPanel *panel = new TPanel(host.get());
        panel->setGeometry(0, 0, width, height);
        // The layout is taken from the panel's geometry, so its width and height drive every
        // rectangle checked later.
        EXPECT_TRUE(CreateSelectMultiItemPanel(md, host.get(), panel, source, selected, addAll, moves, list, nullptr));
        return panel;
    }
    // Returns the last grid owned by the host with the given tag, or nullptr. The asserts in the
    // layout test show tag 1 is bound to `source` and tag 2 to `selected`.
    TDBGridEh *grid(int tag) const
    {
        TDBGridEh *found = nullptr;
        for (QObject *o : OwnedComponents(host.get()))
            if (auto *g = qobject_cast<TDBGridEh *>(o); g && Tag(g) == tag)
                found = g;
        return found;
    }
    // Keeps the order of `OwnedComponents`. The layout test relies on that order running from the
    // top button to the bottom one.
    QList<TButton *> buttons(QObject *owner) const
    {
        QList<TButton *> out;
        for (QObject *o : OwnedComponents(owner))
            if (auto *b = qobject_cast<TButton *>(o))
                out << b;
        return out;
    }
    // Matches on the end of the caption, such as the hotkey suffix "(F4)" or a whole extra
    // caption. Returns the first match, or nullptr.
    TButton *button(QObject *owner, const QString &captionEnd) const
    {
        for (TButton *b : buttons(owner))
            if (b->text().endsWith(captionEnd))
                return b;
        return nullptr;
    }
    // Reads the ItemCode column from the first row to the last, so the expectations below compare
    // both order and content.
    static QStringList codes(TClientDataSet &ds) { return column(ds, QStringLiteral("ItemCode")); }

    TModuleMetadata md;
    QList<TModuleFieldClass *> list;
    TClientDataSet source;
    TClientDataSet selected;
    std::unique_ptr<QWidget> host;
};

// The table shows slot = area / count, height held between 32 and 48, and gap = slot - height
// capped at 40. For 200/2: slot 100, height 48, gap 52 capped to 40. For 150/6: slot 25 is lifted
// to height 32, so the gap is 25 - 32 = -7.
TEST(SelectMultiItemGeometry, ButtonColumnShrinksButtonsCapsTheGapAndCentresThePile)
{
    const struct {
        int area, count, slot, height, gap, firstTop;
    } cases[] = {
        {200, 6, 33, 33, 0, 65},   // shrunk until they fit exactly
        {200, 2, 100, 48, 40, 76}, // gap capped at 40, the pair centred
        {200, 4, 50, 48, 2, 64},
        {150, 6, 25, 32, -7, 64},  // never below 32 pixels: they overlap
        {504, 4, 126, 48, 40, 140},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area << " / " << c.count);
        // The function is pure arithmetic, so it is checked without any widgets.
        const TSelectMultiItemButtonLayout layout = SelectMultiItemButtonLayout(c.area, c.count);
        EXPECT_EQ(layout.slot, c.slot);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.gap, c.gap);
        EXPECT_EQ(layout.firstTop, c.firstTop);
    }
}

// The result, 2 * 360 + 192 = 912, is the dialog client width asserted in the size test.
TEST_F(SelectMultiItemTest, DialogWidthIsTwiceTheVisibleColumnsPlus192)
{
    // ItemNo (48) is hidden; 80 + 120 + 100 + 60 = 360.
    EXPECT_EQ(SelectMultiItemFormClientWidth(list), 2 * 360 + 192);
    // With no fields, only the fixed 192 pixels of margins and the button column remain.
    EXPECT_EQ(SelectMultiItemFormClientWidth({}), 192);
}

TEST_F(SelectMultiItemTest, PanelLaysOutLabelsGridsAndTheButtonsTheFlagsAskFor)
{
    fillSource();
    // The odd width 801 shows the truncation: 801 div 2 = 400. The grids start at y 64 with height
    // 600 - 96 = 504.
    buildOnPanel(801, 600, true, true);
    // W div 2 = 400: grid width 328, the selected side at 456, the button column at 360.
    TDBGridEh *left = grid(1);
    TDBGridEh *right = grid(2);
    ASSERT_TRUE(left && right);
    // The left grid sits at x 16 and the right grid at 400 + 56. Both are 400 - 72 = 328 wide.
    EXPECT_EQ(left->geometry(), QRect(16, 64, 328, 504));
    EXPECT_EQ(right->geometry(), QRect(456, 64, 328, 504));
    EXPECT_EQ(left->dataSource()->dataSet(), &source);
    EXPECT_EQ(right->dataSource()->dataSet(), &selected);
    EXPECT_TRUE(left->searchPanelEnabled());

    QStringList labels;
    for (QObject *o : OwnedComponents(host.get()))
        if (auto *l = qobject_cast<TLabel *>(o)) {
            labels << l->text();
            // Both labels share y 16, height 32 and the grid width. Their x is not pinned.
            EXPECT_EQ(l->geometry(), QRect(l->x(), 16, 328, 32));
            EXPECT_EQ(l->font().pointSize(), 12);
        }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("数据源"), QStringLiteral("已选择的")}));

    // The source shows read-only copies; the selected side the descriptors themselves.
    ASSERT_EQ(left->gridColumnCount(), list.size());
    for (int c = 0; c < left->gridColumnCount(); ++c) {
        TModuleFieldClass *copy = GridColumnField(left, c);
        ASSERT_NE(copy, nullptr);
        // The source grid gets distinct copies that share the field name and are forced read-only.
        // The chosen grid gets the caller's own pointers.
        EXPECT_NE(copy, list[c]);
        EXPECT_EQ(copy->FieldName, list[c]->FieldName);
        EXPECT_TRUE(copy->ReadOnlyFlag);
        EXPECT_EQ(GridColumnField(right, c), list[c]);
    }
    // ItemName was created editable, so making the copies read-only must not leak into `list`.
    EXPECT_FALSE(list[2]->ReadOnlyFlag) << "the caller's descriptors stay as they were";

    // Six buttons in 504 pixels: slot 84, height 48, gap 36, the pile centred.
    const TSelectMultiItemButtonLayout layout = SelectMultiItemButtonLayout(504, 6);
    QStringList captions;
    int top = layout.firstTop;
    // Every button is at x 360 (400 - 40) and 80 wide. Each top is 84 below the one before.
    for (TButton *b : buttons(host.get())) {
        captions << b->text();
        EXPECT_EQ(b->geometry(), QRect(360, top, 80, 48)) << b->text().toStdString();
        top += 48 + 36;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("添加全部 (F2)"), QStringLiteral("添加 (F4)"),
                                     QStringLiteral("删除 (F5)"), QStringLiteral("删除全部 (F12)"),
                                     QStringLiteral("上移 (F8)"), QStringLiteral("下移 (F9)")}));
    // Of the six buttons, only the Add button's bold font is checked.
    EXPECT_TRUE(button(host.get(), QStringLiteral("(F4)"))->font().bold());

    // Across these three combinations and the one above, Add and Delete are always present.
    // `addAll` brings F2 and F12, and `moves` brings F8 and F9.
    const struct {
        bool addAll, moves;
        QStringList keys;
    } flags[] = {
        {false, false, {QStringLiteral("(F4)"), QStringLiteral("(F5)")}},
        {false, true, {QStringLiteral("(F4)"), QStringLiteral("(F5)"), QStringLiteral("(F8)"), QStringLiteral("(F9)")}},
        {true, false, {QStringLiteral("(F2)"), QStringLiteral("(F4)"), QStringLiteral("(F5)"), QStringLiteral("(F12)")}},
    };
    for (const auto &f : flags) {
        buildOnPanel(801, 600, f.addAll, f.moves);
        QStringList keys;
        // Keeps the caption from its last '(', e.g. "(F4)", so only the hotkeys are compared.
        for (TButton *b : buttons(host.get()))
            keys << b->text().mid(b->text().lastIndexOf(u'('));
        EXPECT_EQ(keys, f.keys);
    }
}

TEST_F(SelectMultiItemTest, RowsAlreadyChosenLeaveTheSourceMatchedOnTextAndIntegerFields)
{
    fillSource();
    // An empty choice leaves the source alone.
    buildOnPanel(800, 600, false, false);
    EXPECT_EQ(codes(source), (QStringList{"A", "B", "C", "D", "E"}));

    // Chosen before: B (other letter case, other weight) and D; a row that differs in its
    // note stays.
    addRow(selected, {2, QStringLiteral("b"), QStringLiteral("ITEM 2"), QStringLiteral("N"), 99.0});
    // Matches its source row exactly, including the weight 6.0.
    addRow(selected, {4, QStringLiteral("D"), QStringLiteral("item 4"), QStringLiteral("n"), 6.0});
    // Differs from E only in the note, so E stays in the source.
    addRow(selected, {5, QStringLiteral("E"), QStringLiteral("item 5"), QStringLiteral("other"), 7.5});
    // Row 3 is C before the removal.
    source.SetRecNo(3);
    // B is removed although its code, name and note differ in letter case and its weight is 99
    // instead of 3.0.
    RemoveAlreadySelected(source, selected);
    EXPECT_EQ(codes(source), (QStringList{"A", "C", "E"}));
    // The row number is kept, not the row: row 3 now holds E.
    EXPECT_EQ(source.RecNo(), 3) << "back on the remembered row number";
    // Only the source changes; all three chosen rows stay.
    EXPECT_EQ(selected.RecordCount(), 3);
}

TEST_F(SelectMultiItemTest, ButtonsMoveRowsAcrossAndReorderTheChosenOnes)
{
    fillSource();
    buildOnPanel(800, 600, true, true);
    TButton *add = button(host.get(), QStringLiteral("(F4)"));
    TButton *del = button(host.get(), QStringLiteral("(F5)"));
    // Row 2 is B.
    source.SetRecNo(2);
    add->click();
    EXPECT_EQ(codes(source), (QStringList{"A", "C", "D", "E"}));
    EXPECT_EQ(codes(selected), QStringList{"B"});
    // 3.0 = 1.5 * 2, so the Float field is copied along with the text fields.
    EXPECT_EQ(selected.FieldByName("Weight").AsFloat(), 3.0) << "every field travels";

    // The rest of the source (A, C, D, E) is appended after B in source order, which empties the
    // source.
    button(host.get(), QStringLiteral("(F2)"))->click();
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(codes(selected), (QStringList{"B", "A", "C", "D", "E"}));
    add->click(); // nothing left to add
    EXPECT_EQ(selected.RecordCount(), 5);

    // Move Up on row 3 of 5: the item goes to row 2, the cursor stays on row 3, which now
    // holds the former row 2.
    selected.SetRecNo(3);
    button(host.get(), QStringLiteral("(F8)"))->click();
    EXPECT_EQ(codes(selected), (QStringList{"B", "C", "A", "D", "E"}));
    EXPECT_EQ(selected.RecNo(), 3);
    EXPECT_EQ(selected.FieldByName("ItemCode").AsString(), QStringLiteral("A"));
    // Move Down on row 3: the item goes to row 4, the cursor stays on row 3.
    button(host.get(), QStringLiteral("(F9)"))->click();
    EXPECT_EQ(codes(selected), (QStringList{"B", "C", "D", "A", "E"}));
    EXPECT_EQ(selected.RecNo(), 3);
    EXPECT_EQ(selected.FieldByName("ItemCode").AsString(), QStringLiteral("D"));
    // At the ends nothing moves.
    selected.First();
    button(host.get(), QStringLiteral("(F8)"))->click();
    selected.Last();
    button(host.get(), QStringLiteral("(F9)"))->click();
    EXPECT_EQ(codes(selected), (QStringList{"B", "C", "D", "A", "E"}));

    // Row 2 is C. It goes back into the emptied source.
    selected.SetRecNo(2);
    del->click();
    EXPECT_EQ(codes(source), QStringList{"C"});
    // The remaining B, D, A and E are appended after C in their chosen order.
    button(host.get(), QStringLiteral("(F12)"))->click();
    EXPECT_TRUE(selected.IsEmpty());
    EXPECT_EQ(codes(source), (QStringList{"C", "B", "D", "A", "E"}));

    // With one chosen row the moves do nothing.
    source.First();
    add->click();
    button(host.get(), QStringLiteral("(F8)"))->click();
    button(host.get(), QStringLiteral("(F9)"))->click();
    EXPECT_EQ(codes(selected), QStringList{"C"});
}

TEST_F(SelectMultiItemTest, HandlersDoNothingOnAFormWithoutMarkedGrids)
{
    fillSource();
    // The sender's owner has no grid tagged 1 or 2. Every handler must then return without
    // touching `source`.
    QWidget bare;
    TButton *b = new TButton(&bare);
    RegisterOwnedComponent(&bare, b);
    // Each handler is called as a plain function with the button as its sender.
    for (auto handler : {&TSelectMultiItemObject::ButtonAddClick, &TSelectMultiItemObject::ButtonAddAllClick,
                         &TSelectMultiItemObject::ButtonDeleteClick, &TSelectMultiItemObject::ButtonDeleteAllClick,
                         &TSelectMultiItemObject::ButtonMoveUpClick, &TSelectMultiItemObject::ButtonMoveDownClick})
        handler(b);
    EXPECT_EQ(source.RecordCount(), 5);
}

// ---- the dialog ----------------------------------------------------------------------------

class SelectMultiItemDialogTest : public SelectMultiItemTest {
protected:
    // Shows the dialog; `script` runs inside its modal loop with the dialog.
    bool run(bool checkRequired, const std::function<void(QDialog &)> &script,
             const QList<TSelectMultiItemButton> &extra = {}, QMenu *popup = nullptr)
    {
        // The zero-delay timer is queued before `ShowSelectMultiItemForm` blocks, so it fires
        // inside the modal loop. `RunUntil` waits until the visible active modal widget is the
        // dialog named frmSelectMultiItem. Each script here ends by confirming or cancelling, so
        // the call can return.
        QTimer::singleShot(0, QCoreApplication::instance(), [script] {
            QDialog *dialog = nullptr;
            RunUntil([&] {
                dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->objectName() == QLatin1String("frmSelectMultiItem") && dialog->isVisible();
            });
            // If the dialog never became the active modal widget, the script is skipped.
            if (dialog)
                script(*dialog);
        });
        // The title is passed through as given; the size test reads it back unchanged.
        return ShowSelectMultiItemForm(md, QStringLiteral("修改【Pairs】 - X"), source, selected, list, checkRequired,
                                       extra, popup);
    }
    // Same lookup as `grid()`, but over the dialog's components instead of the host's.
    static TDBGridEh *gridOf(QDialog &dialog, int tag)
    {
        TDBGridEh *found = nullptr;
        for (QObject *o : OwnedComponents(&dialog))
            if (auto *g = qobject_cast<TDBGridEh *>(o); g && Tag(g) == tag)
                found = g;
        return found;
    }

    // `Messages` records each message box in order, so tests can assert how many appeared.
    TModalDriver driver; // reads and closes the message boxes
};

TEST_F(SelectMultiItemDialogTest, SizeOKButtonHiddenCheckAndExtraButtonsLeftOfOK)
{
    fillSource();
    int pasted = 0;
    QList<TSelectMultiItemButton> extra;
    for (const auto &[caption, width] : {std::pair{QStringLiteral("粘贴"), 80}, std::pair{QStringLiteral("其它"), 100}}) {
        TSelectMultiItemButton b;
        b.caption = caption;
        b.width = width;
        b.imageIndex = 68;
        b.helpKeyword = QStringLiteral("kw");
        // Captures the counter by reference; the counter lives until after `run` returns.
        b.onClick = [&pasted] { ++pasted; };
        extra << b;
    }
    QRect okRect;
    QList<std::pair<QString, QRect>> extraRects;
    bool checkHidden = false;
    bool checkTicked = false;
    QSize client;
    QString title;
    // The required check is on, but nothing is chosen, so nothing required is missing and
    // Ctrl+Enter confirms.
    const bool confirmed = run(
        true,
        [&](QDialog &dialog) {
            client = dialog.size();
            title = dialog.windowTitle();
            // OK is found by its suffix; its hint repeats the caption.
            TButton *ok = button(&dialog, QStringLiteral("(Ctrl+Enter)"));
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text(), QStringLiteral("OK (Ctrl+Enter)"));
            EXPECT_EQ(Hint(ok), QStringLiteral("OK (Ctrl+Enter)"));
            okRect = ok->geometry();
            for (TButton *b : buttons(&dialog))
                if (b->text() == QStringLiteral("粘贴") || b->text() == QStringLiteral("其它")) {
                    extraRects.push_back({b->text(), b->geometry()});
                    EXPECT_EQ(b->imageIndex(), 68);
                    EXPECT_FALSE(b->font().bold());
                    EXPECT_EQ(HelpKeyword(b), QStringLiteral("kw"));
                }
            // If the check box is absent, both flags stay false and the later expectations fail.
            if (auto *check = FindOwnedComponentAs<QCheckBox>(&dialog, QStringLiteral("ckbCheckRequired"))) {
                checkHidden = check->isHidden();
                checkTicked = check->isChecked();
            }
            button(&dialog, QStringLiteral("粘贴"))->click();
            // Ctrl+Enter is sent to the dialog rather than to the button, to show the shortcut
            // itself confirms.
            PressKey(&dialog, Qt::Key_Return, Qt::ControlModifier);
        },
        extra);
    EXPECT_TRUE(confirmed) << "Ctrl+Enter confirms";
    EXPECT_EQ(pasted, 1);
    EXPECT_EQ(client, QSize(912, 560));
    EXPECT_EQ(title, QStringLiteral("修改【Pairs】 - X"));
    EXPECT_TRUE(checkHidden);
    EXPECT_TRUE(checkTicked);
    // OK at (912 div 2) - 64; the extras in list order, 16 apart, 48 before OK.
    EXPECT_EQ(okRect.left(), 912 / 2 - 64);
    ASSERT_EQ(extraRects.size(), 2);
    // Sorting by left edge and expecting the paste button first shows the extras run left to right
    // in list order.
    std::sort(extraRects.begin(), extraRects.end(),
              [](const auto &a, const auto &b) { return a.second.left() < b.second.left(); });
    EXPECT_EQ(extraRects[0].first, QStringLiteral("粘贴"));
    // `QRect::right()` is inclusive, so adding 1 turns it into the edge where the gap starts.
    EXPECT_EQ(extraRects[1].second.right() + 1 + 48, okRect.left());
    EXPECT_EQ(extraRects[0].second.right() + 1 + 16, extraRects[1].second.left());
    EXPECT_EQ(extraRects[0].second.height(), okRect.height());
    EXPECT_EQ(extraRects[0].second.width(), 80);
    EXPECT_EQ(extraRects[1].second.width(), 100);
}

TEST_F(SelectMultiItemDialogTest, F4AndADoubleClickAddTheCurrentSourceRow)
{
    fillSource();
    const bool confirmed = run(false, [&](QDialog &dialog) {
        source.SetRecNo(2);
        PressKey(&dialog, Qt::Key_F4);
        EXPECT_EQ(codes(selected), QStringList{"B"});
        TDBGridEh *left = gridOf(dialog, 1);
        ASSERT_NE(left, nullptr);
        source.SetRecNo(3); // "D" after B left
        // The signal is emitted directly with the third visual row. The row added is D, which the
        // cursor was put on just above.
        emit left->doubleClicked(left->model()->index(2, 0));
        EXPECT_EQ(codes(selected), (QStringList{"B", "D"}));
        // The cursor on the chosen side is on the just-added D, so F8 lifts it above B.
        PressKey(&dialog, Qt::Key_F8);
        EXPECT_EQ(codes(selected), (QStringList{"D", "B"}));
        button(&dialog, QStringLiteral("(Ctrl+Enter)"))->click();
    });
    EXPECT_TRUE(confirmed);
    // B and D have left the source, and confirming does not put them back.
    EXPECT_EQ(codes(source), (QStringList{"A", "C", "E"}));
}

TEST_F(SelectMultiItemDialogTest, RequiredCheckKeepsTheDialogOpenAndCancelLeavesTheRowsMoved)
{
    fillSource();
    // Z has number 9, which is not in the source, so nothing is removed at open. Its Note is null,
    // which is what the required check trips on.
    addRow(selected, {9, QStringLiteral("Z"), QStringLiteral("chosen before"), QVariant(), 1.0});
    bool stillOpen = false;
    const bool confirmed = run(true, [&](QDialog &dialog) {
        EXPECT_EQ(source.RecordCount(), 5);
        // The source cursor is still on A from `fillSource`.
        PressKey(&dialog, Qt::Key_F4); // "A" joins
        // Z has no Note, so OK shows one message and the dialog stays open.
        button(&dialog, QStringLiteral("(Ctrl+Enter)"))->click();
        stillOpen = dialog.isVisible();
        // Move Up, then leave with Cancel.
        selected.Last();
        PressKey(&dialog, Qt::Key_F8);
        // The Esc button cancels, so `run` returns false.
        button(&dialog, QStringLiteral("(Esc)"))->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(confirmed);
    // Only the refused OK produced a message; cancelling adds none.
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("【Note】: 此项是必填项。"));
    // Nothing is undone.
    EXPECT_EQ(codes(selected), (QStringList{"A", "Z"}));
    EXPECT_EQ(codes(source), (QStringList{"B", "C", "D", "E"}));
}

TEST_F(SelectMultiItemDialogTest, WithoutTheCheckOKConfirmsWhateverIsMissing)
{
    fillSource();
    addRow(selected, {9, QStringLiteral("Z"), QStringLiteral("chosen before"), QVariant(), 1.0});
    // With the check off, Z's missing Note neither blocks OK nor raises a message.
    EXPECT_TRUE(run(false, [&](QDialog &dialog) { button(&dialog, QStringLiteral("(Ctrl+Enter)"))->click(); }));
    EXPECT_TRUE(driver.Messages.empty());
}

} // namespace
