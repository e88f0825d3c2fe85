// Every key typed into an input of an order screen stays in that input, against the real
// stand-in: every order screen of the demo account set, on its list page and on a new order
// of its one-order page, gets every digit and every letter typed into each of its inputs
// (search boxes, master field boxes, the quantity and code boxes of the detail toolbar, the
// cells of the detail grid), one key press at a time as the keyboard sends them; what the
// control then shows and what its field holds are what was typed. The payment panel of the
// payment orders shows its amounts as "本单据支付金额 (0)": a "0" typed into the amount or
// into the manual order number is kept and stored on the server, and the save key still
// saves from the box being typed into.
#include "foundation/fieldfunctions.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace {

// Keys as the keyboard sends them to the control with the focus: capitals with Shift.
void TypeKeys(QWidget *receiver, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
        PressKey(receiver, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

// What is typed into a box of text, and into a box of a number: every digit and every
// letter, the zeros between others too.
const QStringList TextTyped{QStringLiteral("A0B0C7"), QStringLiteral("0123456789"),
                            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("abcdefghijklmnopqrstuvwxyz")};
const QStringList NumbersTyped{QStringLiteral("10"), QStringLiteral("32"), QStringLiteral("54"), QStringLiteral("76"),
                               QStringLiteral("98")};

bool IsNumberField(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::Boolean: return false;
    default: break;
    }
    switch (field.Storage()) {
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Double:
    case TStorageClass::Currency:
    case TStorageClass::Decimal: return true;
    default: return false;
    }
}

bool IsTextField(const TField &field)
{
    return field.Storage() == TStorageClass::Text;
}

// The value stored as what was typed: the same text, or the same number.
bool SameValue(const TField &field, const QString &typed)
{
    if (IsNumberField(field))
        return field.AsString().toDouble() == typed.toDouble() && !field.IsNull();
    return field.AsString() == typed;
}

class TypedKeysE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        // A picker the new order opens by itself (the account of a payment) is left
        // unchosen: the test fills what it needs.
        driver.On([](QWidget *w) {
            auto *d = qobject_cast<QDialog *>(w);
            if (!d || !w->objectName().endsWith(QStringLiteral("_Dialog")))
                return false;
            d->reject();
            return true;
        });
    }

    // The writable inputs shown on the screen now, in creation order.
    static QList<QWidget *> ShownInputs(TfrmBaseOrder &s)
    {
        QList<QWidget *> inputs;
        for (QWidget *w : s.findChildren<QWidget *>()) {
            if (!IsControlShown(w) || !w->isEnabled())
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                // The line edit of a combo box is typed into through its combo box.
                if (!e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget()))
                    inputs << e;
            } else if (auto *c = qobject_cast<QComboBox *>(w); c && c->isEditable()) {
                inputs << c;
            }
        }
        return inputs;
    }

    static QString Describe(const QWidget *w)
    {
        return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }

    // Types each text into the box, emptied first; what it shows, and the field it is bound
    // to, must be what was typed.
    static void TypeIntoBox(QWidget *box)
    {
        SCOPED_TRACE(Describe(box).toStdString());
        auto *edit = qobject_cast<QLineEdit *>(box);
        auto *combo = qobject_cast<QComboBox *>(box);
        const TField *field = nullptr;
        if (auto *db = qobject_cast<TDBEdit *>(box))
            field = db->dataLink()->field();
        const bool numbers = (field && IsNumberField(*field)) || (edit && edit->validator()) ||
                             box->objectName() == u"edtQuantity";
        for (const QString &typed : numbers ? NumbersTyped : TextTyped) {
            QApplication::setActiveWindow(box->window());
            box->setFocus();
            if (edit)
                edit->clear();
            if (combo)
                combo->clearEditText();
            TypeKeys(box, typed);
            EXPECT_EQ(edit ? edit->text() : combo->currentText(), typed);
            if (field) {
                EXPECT_TRUE(SameValue(*field, typed)) << typed.toStdString() << " stored as "
                                                       << field->AsString().toStdString();
            }
        }
    }

    // Types into each cell of the current detail row that takes typing: the first key opens
    // the cell's editor, the others go into it, leaving the cell hands the value to the row.
    static void TypeIntoDetailCells(TfrmBaseOrder &s, QStringList &cells)
    {
        TDBGridEh *grid = s.dbgOrderDetail;
        TClientDataSet *detail = s.dtsDetail;
        if (!grid || !detail || !IsControlShown(grid) || grid->isReadOnly())
            return;
        if (detail->IsEmpty() && detail->State() != TDataSetState::Insert)
            detail->Append();
        // The number cells first: a unique code typed into a row holds its quantity at 1.
        QList<int> columns;
        for (const bool numbers : {true, false})
            for (int column = 0; column < grid->gridColumnCount(); ++column) {
                const TField *field = detail->FindField(grid->columns()[column].fieldName);
                if (field && (numbers ? IsNumberField(*field) : IsTextField(*field)))
                    columns << column;
            }
        for (const int column : columns) {
            const TColumnEh &c = grid->columns()[column];
            TField *field = detail->FindField(c.fieldName);
            if (!c.visible || c.readOnly || c.editButton || !c.pickList.isEmpty() || field->ReadOnly())
                continue;
            SCOPED_TRACE(c.fieldName.toStdString());
            cells << c.fieldName;
            for (const QString &typed : IsNumberField(*field) ? NumbersTyped : TextTyped) {
                QApplication::setActiveWindow(grid->window());
                grid->setFocus();
                grid->setCurrentIndex(grid->model()->index(grid->currentIndex().isValid() ? grid->currentIndex().row() : 0,
                                                           grid->fieldIndexOfColumn(column)));
                TypeKeys(grid, typed);
                QWidget *editor = QApplication::focusWidget();
                ASSERT_NE(editor, grid) << "no cell editor opened";
                if (auto *e = qobject_cast<QLineEdit *>(editor))
                    EXPECT_EQ(e->text(), typed);
                editor->clearFocus();
                EXPECT_TRUE(SameValue(*field, typed))
                    << typed.toStdString() << " stored as " << field->AsString().toStdString();
            }
        }
    }
};

} // namespace

TEST_F(TypedKeysE2E, EveryDigitAndLetterTypedIntoAnOrderScreenStaysInItsInput)
{
    int screens = 0;
    int newOrders = 0;
    QStringList kinds;
    for (const std::unique_ptr<TModuleClass> &m : ctx().Metadata.Modules.Items()) {
        if (!m || m->ModuleTypeCode != u"Order")
            continue;
        SCOPED_TRACE(m->ModuleCode.toStdString());
        TfrmBaseOrder *s = Show(m->ModuleCode);
        ASSERT_NE(s, nullptr);
        ++screens;
        // The list page: its search boxes.
        if (!s->IsShowingOrderList)
            s->SwitchContainer_OneOrderBetweenOrderList();
        for (QWidget *box : ShownInputs(*s)) {
            TypeIntoBox(box);
            kinds << QStringLiteral("list ") + box->metaObject()->className();
        }
        // A new order: the master's boxes, the toolbar's boxes, the detail's cells.
        s->SwitchContainer_OneOrderBetweenOrderList();
        s->btnAddClick();
        if (s->OrderIsInEditing()) {
            ++newOrders;
            for (QWidget *box : ShownInputs(*s)) {
                TypeIntoBox(box);
                kinds << QStringLiteral("order ") + box->metaObject()->className();
            }
            QStringList cells;
            TypeIntoDetailCells(*s, cells);
            if (!cells.isEmpty())
                kinds << QStringLiteral("detail cell");
            s->btnRefreshClick(s->btnCancel);
        }
        s->close();
        delete s;
    }
    EXPECT_EQ(screens, 51);
    // The eight orders received from partners are not entered here.
    EXPECT_EQ(newOrders, 43);
    // Every kind of input the order screens show was typed into.
    kinds.removeDuplicates();
    kinds.sort();
    EXPECT_EQ(kinds.join(QStringLiteral(", ")).toStdString(),
              "detail cell, list QLineEdit, list TButtonEdit, list TDateTimeEditEh, order QLineEdit, "
              "order TButtonEdit, order TDBButtonEdit, order TDBEdit");
}

// A payment to supplier 3 of 580 and one from customer 1 of 1,000, each with the manual
// order number "A0B0C7": the amount typed into the payment cell of the account row, the
// number into its box, then F2 pressed in that box saves. The panel shows this order's
// payment as "本单据支付金额 (0)" until the amount is in; the stand-in stores exactly what
// was typed.
TEST_F(TypedKeysE2E, ThePaymentOrdersStoreTheAmountAndTheManualNumberAsTyped)
{
    const struct {
        const char *code;
        const char *table;
        bool supplier;
        qint64 partner;
        const char *amount;
        const char *manual;
    } cases[] = {
        {"frmPayToSupplierOrder", "PayToSupplierOrder", true, 3, "580", "A0B0C7"},
        {"frmCustomerPayOrder", "CustomerPayOrder", false, 1, "1000", "A0B0C7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const TModuleClass &m = module(QString::fromLatin1(c.code));
        const QString amount = QString::fromLatin1(c.amount);
        const QString manual = QString::fromLatin1(c.manual);
        TfrmBaseOrder *s = Show(m.ModuleCode);
        ASSERT_NE(s, nullptr);
        if (s->IsShowingOrderList)
            s->SwitchContainer_OneOrderBetweenOrderList();
        s->btnAddClick(); // its account picker is left unchosen
        ASSERT_TRUE(s->OrderIsInEditing());
        EditIfBrowsing(*s->dtsMain);
        s->dtsMain->FieldByName(c.supplier ? m.SupplierNoField : m.CustomerNoField).SetAsString(QString::number(c.partner));
        PostIfEditing(*s->dtsMain);
        // An account row: the second account.
        if (s->dtsDetail->IsEmpty() && s->dtsDetail->State() != TDataSetState::Insert)
            s->dtsDetail->Append();
        EditIfBrowsing(*s->dtsDetail);
        s->dtsDetail->FieldByName(m.AccountNoField).SetAsString(QStringLiteral("2"));
        const auto *thisPayment = s->findChild<TLabel *>(QStringLiteral("PaymentComponentNameHead_LabelValueThisOrderPaymentAmount"));
        ASSERT_NE(thisPayment, nullptr);
        EXPECT_EQ(thisPayment->text(), QStringLiteral("本单据支付金额 (0)"));

        TDBGridEh *grid = s->dbgOrderDetail;
        const int column = grid->findColumn(m.AccountPaymentAmountField);
        ASSERT_GE(column, 0);
        QApplication::setActiveWindow(s->window());
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().isValid() ? grid->currentIndex().row() : 0,
                                                   grid->fieldIndexOfColumn(column)));
        TypeKeys(grid, amount);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid) << "no cell editor opened";
        ASSERT_NE(qobject_cast<QLineEdit *>(editor), nullptr);
        EXPECT_EQ(static_cast<QLineEdit *>(editor)->text(), amount);
        editor->clearFocus();
        EXPECT_EQ(s->dtsDetail->FieldByName(m.AccountPaymentAmountField).AsString(), amount);

        auto *box = s->findChild<TDBEdit *>(QStringLiteral("dynamicUserOrderNo"));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        TypeKeys(box, manual);
        EXPECT_EQ(box->text(), manual);
        driver.Messages.clear();
        PressKey(box, Qt::Key_F2);

        ASSERT_FALSE(s->OrderIsInEditing()) << SeenMessages();
        const QString number = Master(*s, QStringLiteral("OrderNo"));
        ASSERT_FALSE(number.isEmpty());
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(Query(QStringLiteral("select UserOrderNo from %1 where OrderNo=%2").arg(table, number)), manual);
        EXPECT_EQ(Query(QStringLiteral("select SumAmount from %1 where OrderNo=%2").arg(table, number)).toDouble(),
                  amount.toDouble());
        EXPECT_EQ(Query(QStringLiteral("select sum(%1) from %2Detail where OrderNo=%3")
                            .arg(m.AccountPaymentAmountField, table, number))
                      .toDouble(),
                  amount.toDouble());
        EXPECT_EQ(thisPayment->text(), QStringLiteral("本单据支付金额 (") + amount + u')');
        s->close();
        delete s;
    }
}
