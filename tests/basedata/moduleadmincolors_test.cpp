// The font rules of the module-administration lists: grey for switched-off flags, red for
// audited order modules, bold and underline set rather than added.
#include "basedata/moduleadmincolors.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QFont>
#include <QHash>
#include <gtest/gtest.h>

namespace {

using TStyle = TModuleAdminCellFont::TStyle;
using TRow = QHash<QString, QVariant>;

// Wraps a hash as the row reader that DrawModuleAdminCell takes. The lambda captures the row by
// value, so it stays valid after the temporary passed in is gone. A name that is not in the hash
// reads as an invalid QVariant, because that is what QHash::value returns for a missing key.
TRowFieldValue rowOf(const TRow &row)
{
    return [row](const QString &name) { return row.value(name); };
}

// Builds an expected result. Style defaults to Keep, so most cases below only name a colour.
TModuleAdminCellFont font(std::optional<TColor> colour, TStyle style = TStyle::Keep)
{
    TModuleAdminCellFont f;
    f.FontColor = colour;
    f.Style = style;
    return f;
}

TEST(ModuleAdminColors, EachListColoursItsCellsByTheRowsFlags)
{
    // An empty optional means the cell's colour is left unchanged. The TColor values put red in
    // the low byte: the last test shows 0x0000FF turning into QColor(255, 0, 0).
    const std::optional<TColor> none;
    const TColor grey = 0x808080;
    const TColor red = 0x0000FF;
    // Complete rows with every flag set and no parent: nothing changes but what the case turns off.
    const TRow editableOn{{"CanAdd", true}, {"CanEdit", true}, {"IsPrimarySubModule", false}, {"ParentModuleNo", 7}};
    // Every detail right is on, no audit is required, and both update flags are 0. With this row
    // the Remark column gets no bold or underline unless a case changes a flag.
    const TRow orderOn{{"CanAddDetail", true}, {"CanEditDetail", true}, {"CanDeleteDetail", true},
                       {"RequireAudit", false}, {"UpdateInventoryFlag", 0}, {"UpdateAccountFlag", 0}};
    // Takes the row by value and returns a changed copy, so calls can nest to switch off two
    // things. For example, with(with(editableOn, "ParentModuleNo", 0), "CanAdd", false) expects
    // grey and bold together on ModuleCode.
    const auto with = [](TRow row, const char *field, const QVariant &value) {
        row[QString::fromLatin1(field)] = value;
        return row;
    };
    // One expectation: list code, column name, row values, and the font change the call must
    // return.
    struct TCase {
        const char *module;
        const char *column;
        TRow row;
        TModuleAdminCellFont expected;
    };
    // Each flag that is off greys only its own column; another column given the same row expects
    // no colour. An invalid VisibleFlag counts as off. ParentModuleNo 0 makes the cell bold, and
    // IsPrimarySubModule makes only the ParentModuleName cell bold. RequireAudit turns
    // ModuleUseTypeName red. In the order list, an update flag of 1 gives bold and -1 gives
    // underline, and 1 wins whichever field carries it.
    const std::vector<TCase> cases = {
        {"frmModule", "ModuleCode", {{"VisibleFlag", false}}, font(grey)},
        {"frmModule", "Remark", {{"VisibleFlag", QVariant()}}, font(grey)},
        {"frmModule", "ModuleName", {{"VisibleFlag", true}}, font(none)},

        {"frmEditableModule", "ModuleCode", with(editableOn, "CanAdd", false), font(grey)},
        {"frmEditableModule", "ModuleName", with(editableOn, "CanAdd", false), font(none)},
        {"frmEditableModule", "ModuleName", with(editableOn, "CanEdit", false), font(grey)},
        {"frmEditableModule", "ParentModuleName", with(editableOn, "IsPrimarySubModule", true), font(none, TStyle::Bold)},
        {"frmEditableModule", "ModuleCode", with(editableOn, "IsPrimarySubModule", true), font(none)},
        {"frmEditableModule", "Remark", with(editableOn, "ParentModuleNo", 0), font(none, TStyle::Bold)},
        {"frmEditableModule", "ModuleCode", with(with(editableOn, "ParentModuleNo", 0), "CanAdd", false),
         font(grey, TStyle::Bold)},

        {"frmOrderModule", "ModuleNo", with(orderOn, "CanAddDetail", false), font(grey)},
        {"frmOrderModule", "ModuleCode", with(orderOn, "CanEditDetail", false), font(grey)},
        {"frmOrderModule", "ModuleName", with(orderOn, "CanDeleteDetail", false), font(grey)},
        {"frmOrderModule", "ModuleName", with(orderOn, "CanAddDetail", false), font(none)},
        {"frmOrderModule", "ModuleUseTypeName", with(orderOn, "RequireAudit", true), font(red)},
        {"frmOrderModule", "ModuleCode", with(orderOn, "RequireAudit", true), font(none)},
        {"frmOrderModule", "Remark", with(orderOn, "UpdateInventoryFlag", 1), font(none, TStyle::Bold)},
        {"frmOrderModule", "Remark", with(orderOn, "UpdateAccountFlag", 1), font(none, TStyle::Bold)},
        {"frmOrderModule", "Remark", with(orderOn, "UpdateInventoryFlag", -1), font(none, TStyle::Underline)},
        {"frmOrderModule", "Remark", with(orderOn, "UpdateAccountFlag", -1), font(none, TStyle::Underline)},
        // Updating inventory while undoing accounts: bold, not underlined.
        {"frmOrderModule", "Remark", with(with(orderOn, "UpdateInventoryFlag", 1), "UpdateAccountFlag", -1),
         font(none, TStyle::Bold)},
        {"frmOrderModule", "Remark", with(with(orderOn, "UpdateInventoryFlag", -1), "UpdateAccountFlag", 1),
         font(none, TStyle::Bold)},
        {"frmOrderModule", "ModuleUseTypeName",
         with(with(orderOn, "RequireAudit", true), "UpdateInventoryFlag", -1), font(red, TStyle::Underline)},
    };
    for (const TCase &c : cases) {
        const auto change =
            DrawModuleAdminCell(QString::fromLatin1(c.module), QString::fromLatin1(c.column), rowOf(c.row));
        // ASSERT rather than EXPECT, because the lines below dereference the optional. The
        // streamed list and column name identify the case that failed.
        ASSERT_TRUE(change.has_value()) << c.module << ' ' << c.column;
        EXPECT_EQ(change->FontColor, c.expected.FontColor) << c.module << ' ' << c.column;
        EXPECT_EQ(change->Style, c.expected.Style) << c.module << ' ' << c.column;
    }
}

// These list codes, including the empty one, get no value, even for a row whose VisibleFlag would
// grey a frmModule cell. The caller then paints the cell itself.
TEST(ModuleAdminColors, OtherModulesAreLeftToTheirOwnPainting)
{
    for (const char *code : {"frmGoods", "frmModuleField", "frmEmployee", ""})
        EXPECT_FALSE(DrawModuleAdminCell(QString::fromLatin1(code), QStringLiteral("ModuleCode"),
                                         rowOf({{"VisibleFlag", false}}))
                         .has_value())
            << code;
}

// The data set is passed in place of a row lambda, and its appended record is read.
// UpdateAccountFlag is text "-1" and still gives underline. CanAddDetail false greys ModuleNo.
// Fields this data set lacks, such as RequireAudit, do not prevent a result.
TEST(ModuleAdminColors, TheRowOfADataSetAndFlagsStoredAsText)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("CanAddDetail"), TFieldType::Boolean);
    ds.FieldDefs().Add(QStringLiteral("UpdateInventoryFlag"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("UpdateAccountFlag"), TFieldType::WideString, 4);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("ModuleNo")).SetAsInteger(30001);
    ds.FieldByName(QStringLiteral("CanAddDetail")).SetAsBoolean(false);
    ds.FieldByName(QStringLiteral("UpdateInventoryFlag")).SetAsInteger(0);
    ds.FieldByName(QStringLiteral("UpdateAccountFlag")).SetAsString(QStringLiteral("-1"));
    ds.Post();
    const auto change = DrawModuleAdminCell(QStringLiteral("frmOrderModule"), QStringLiteral("ModuleNo"), ds);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->FontColor, std::optional<TColor>(0x808080));
    EXPECT_EQ(change->Style, TStyle::Underline);
}

// Each case first sets bold and underline to the opposite of the expected values, and turns italic
// and strike-out on. The result therefore shows that the style replaces all four attributes rather
// than adding to them, and that black becomes red.
TEST(ModuleAdminColors, TheStyleIsSetNotAdded)
{
    struct TCase {
        TStyle style;
        bool bold, underline;
    };
    for (const TCase &c : std::vector<TCase>{{TStyle::Bold, true, false}, {TStyle::Underline, false, true}}) {
        QFont f;
        f.setBold(!c.bold);
        f.setUnderline(!c.underline);
        f.setItalic(true);
        f.setStrikeOut(true);
        QColor colour(Qt::black);
        ApplyModuleAdminCellFont(font(0x0000FF, c.style), f, colour);
        EXPECT_EQ(f.bold(), c.bold);
        EXPECT_EQ(f.underline(), c.underline);
        EXPECT_FALSE(f.italic());
        EXPECT_FALSE(f.strikeOut());
        EXPECT_EQ(colour, QColor(255, 0, 0));
    }
    // Keep leaves font and colour as they are.
    QFont f;
    f.setItalic(true);
    QColor colour(Qt::green);
    // A default-constructed value leaves both the font and the colour untouched.
    ApplyModuleAdminCellFont(TModuleAdminCellFont(), f, colour);
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(colour, QColor(Qt::green));
}

} // namespace
