// Every figure a base-data list of the demo computes for display (the derived fields, the
// temporary and summed fields, the list's own columns: displaycolumns.h), walked through the
// two ways a list's rows go back into the store, against the real stand-in over a real
// socket, through the real screens: the list's "修改" with the edit screen's save, and the
// list's "删除" into the recycle bin with the bin's "还原" and the edit screen's save. The
// stored row (read from the stand-in's database) is the same afterwards, but for the stamp
// the save gives it (and, for a restore, the new key).
//
// Rows walked per module: those whose shown figure differs from the stored value of its
// column, else the first row. In the demo, customer C006 "门店散客" has salesperson 8 and is
// stored public (1), so the list shows "公共客户" unticked; a customer stored private without a
// salesperson (added here, the seed has none) is shown ticked. A restore walks a copy of the
// row under a new code, since the demo's own rows are used by orders and cannot be deleted.
#include "basedata/basedataeditform.h"
#include "basedata/basedatalistform.h"
#include "basedata/datarecyclebin.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/cache/displaycolumns.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <map>
#include <sqlite3.h>

// Lists in a failed expectation read as their texts.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

using TStoredRow = std::map<QString, QString>; // column → text ("<null>" for Null)

class DisplayValuesE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        driver.On([this](QWidget *w) {
            if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
                // The delete's question is answered "是"; anything else is recorded.
                if (d->DialogType == DialogTypeAsk)
                    PressKey(d, Qt::Key_Return);
                else
                    boxes << d->txtTitle->toPlainText();
                if (d->isVisible())
                    d->reject();
                return true;
            }
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *edit = dialog ? dialog->findChild<TfrmBaseDataEdit *>() : nullptr;
            if (!edit)
                return false;
            if (dialog == m_handled)
                return true;
            if (m_seenDialog != dialog) {
                m_seenDialog = dialog;
                m_seen.start();
                return true;
            }
            if (m_seen.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
                return true;
            m_handled = dialog;
            ++saves;
            // The user saves the record as shown, changing nothing.
            QTimer::singleShot(0, edit, [edit] {
                edit->btnSaveClick();
                if (edit->isVisible())
                    edit->close();
            });
            return true;
        });
    }

    TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }
    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // The stored row of the module's table with the key column's value.
    TStoredRow Stored(const TModuleClass &m, const QString &column, const QString &value) const
    {
        TStoredRow row;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *st = nullptr;
            const QString sql =
                QStringLiteral("select * from \"%1\" where \"%2\" = ?").arg(m.TableName, column);
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
                const QByteArray bound = value.toUtf8();
                sqlite3_bind_text(st, 1, bound.constData(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    for (int c = 0; c < sqlite3_column_count(st); ++c)
                        row[QString::fromUtf8(sqlite3_column_name(st, c))] =
                            sqlite3_column_type(st, c) == SQLITE_NULL
                                ? QStringLiteral("<null>")
                                : QString::fromUtf8(
                                      reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return row;
    }
    // The columns where two stored rows of the module differ, but for those left out. A box
    // the store holds as Null is saved unticked (0): the edit screen's rule for boxes.
    QStringList Differences(const TModuleClass &m, const TStoredRow &before, const TStoredRow &after,
                            const QStringList &leftOut)
    {
        QStringList out;
        for (const auto &[column, value] : before) {
            if (leftOut.contains(column, Qt::CaseInsensitive))
                continue;
            const auto it = after.find(column);
            const QString now = it == after.end() ? QStringLiteral("<no column>") : it->second;
            const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, column);
            if (field && field->FieldDataTypeCode == u"bit" && value == u"<null>" && now == u"0")
                continue;
            if (now != value)
                out << column + QStringLiteral(": ") + value + QStringLiteral(" -> ") + now;
        }
        return out;
    }

    TfrmBaseData *Open(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(module(code), QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    // The list's rows to walk: each whose figure in a stored computed column differs from
    // the stored value, else the first row. Key texts.
    QStringList RowsToWalk(TfrmBaseData &list, const TDisplayColumns &display)
    {
        TClientDataSet &rows = *list.dtsBaseData;
        const TModuleClass &m = *list.MP;
        const QString key = CommaParts(m.PrimaryKeyField).value(0);
        QStringList keys;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const TStoredRow stored = Stored(m, key, rows.FieldByName(key).AsString());
            for (const QString &name : display.StoredComputed()) {
                const auto it = stored.find(name);
                const bool shown = rows.FieldByName(name).AsBoolean();
                if (it != stored.end() && rows.FieldByName(name).DataType() == TFieldType::Boolean &&
                    shown != (it->second == QLatin1String("1")))
                    keys << rows.FieldByName(key).AsString();
                else if (it != stored.end() && rows.FieldByName(name).DataType() != TFieldType::Boolean &&
                         rows.FieldByName(name).AsString() != it->second)
                    keys << rows.FieldByName(key).AsString();
            }
        }
        keys.removeDuplicates();
        if (keys.isEmpty() && rows.RecordCount() > 0) {
            rows.First();
            keys << rows.FieldByName(key).AsString();
        }
        return keys;
    }
    // A copy of the stored record under a new key and code (unique texts made unique), as
    // the store holds it; its key.
    QString StoreCopy(const TModuleClass &m, const QString &keyText, const QString &suffix)
    {
        TClientDataSet source, copy;
        CallInterfaceGetModuleTableData(ctx().Call, source, m.ModuleNo, m.PrimaryKeyField + u'=' + keyText);
        if (!source.Active() || source.RecordCount() != 1)
            return QString();
        CallInterfaceGetModuleTableData(ctx().Call, copy, m.ModuleNo, QStringLiteral("0=1"));
        copy.Append();
        for (int i = 0; i < copy.FieldCount(); ++i) {
            TField &f = copy.Fields(i);
            const TField *from = source.FindField(f.FieldName());
            if (!from || from->IsNull() || f.FieldName().compare(m.PrimaryKeyField, Qt::CaseInsensitive) == 0)
                continue;
            f.SetAsVariant(from->AsVariant());
        }
        for (const TModuleFieldClass *field : ctx().Metadata.Fields.TableFields(m.ModuleNo, 1)) {
            TField *f = copy.FindField(field->FieldName);
            const bool unique = field->IsUnique || field->FieldName == m.PrimaryCodeField ||
                                field->FieldName == m.PrimaryNameField;
            const bool text =
                f && (f->DataType() == TFieldType::WideString || f->DataType() == TFieldType::String);
            if (text && unique && !f->IsNull())
                f->SetAsString(f->AsString() + suffix);
        }
        copy.Post();
        QString key, other;
        EXPECT_EQ(CallSaveBaseData(ctx().Call, m.ModuleNo, TPacketVariant(), copy, key, other), 0)
            << m.ModuleCode.toStdString();
        return key;
    }

    QStringList boxes;
    int saves = 0;

private:
    QPointer<QDialog> m_handled, m_seenDialog;
    QElapsedTimer m_seen;
};

} // namespace

TEST_F(DisplayValuesE2E, EveryFigureAListComputesSurvivesASaveAndARestoreUnchangedInTheStore)
{
    StartMainWindow(true);
    QString privateKey;
    // A customer stored private without a salesperson: the list shows it public.
    {
        TClientDataSet row;
        const int no = module(QStringLiteral("frmCustomer")).ModuleNo;
        CallInterfaceGetModuleTableData(ctx().Call, row, no, QStringLiteral("0=1"));
        row.Append();
        row.FieldByName(QStringLiteral("CustomerCode")).SetAsString(QStringLiteral("PRIV-0"));
        row.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("无业务员的私客"));
        row.FieldByName(QStringLiteral("IsPublicCustomer")).SetAsBoolean(false);
        row.Post();
        QString other;
        ASSERT_EQ(CallSaveBaseData(ctx().Call, no, TPacketVariant(), row, privateKey, other), 0);
    }
    // The goods screen stores its own counts of the colours and sizes it saves: a restored
    // goods gets no colours back (its SKU rows are not in the bin), so colour 1 and the counts
    // of that.
    const std::map<QString, QStringList> restoreLeavesOut{
        {QStringLiteral("frmGoods"), {QStringLiteral("ColorCount"), QStringLiteral("SizeCount")}}};

    QStringList walkedSaves, walkedRestores, computedSeen;
    int copies = 0;
    for (const auto &owned : ctx().Metadata.Modules.Items()) {
        TModuleClass &m = *owned;
        if (!IsBaseDataModule(m) || IsSystemModuleNo(m.ModuleNo))
            continue;
        TfrmBaseData *list = Open(m.ModuleCode);
        if (!list || !list->dtsBaseData || !list->dtsBaseData->Active() || list->dtsBaseData->IsEmpty())
            continue;
        const TDisplayColumns display = TDisplayColumns::Of(ctx().Metadata, m, 1, *list->dtsBaseData);
        if (display.Computed().isEmpty()) {
            list->close();
            continue;
        }
        SCOPED_TRACE(m.ModuleCode.toStdString());
        // The figures of the module, beyond the list's own columns (the tick of a multiple
        // choice, the time of the last choice, the label count) that every list may carry.
        QStringList figures = display.Computed();
        for (const QString &own : TDisplayColumns::ScreenColumns())
            figures.removeAll(own);
        if (figures.isEmpty()) {
            list->close();
            continue;
        }
        computedSeen << m.ModuleCode + u':' + figures.join(u',');
        const QString key = CommaParts(m.PrimaryKeyField).value(0);
        const bool singleKey = !m.PrimaryKeyField.contains(u',');

        // The rows and, for the restore, copies of them, taken before anything is saved.
        const QStringList rowKeys = RowsToWalk(*list, display);
        const QString code = m.PrimaryCodeField;
        const bool restores =
            singleKey && list->UseRecycleBin && IsControlVisibleEnabled(list->btnDelete) && !code.isEmpty();
        QStringList copyKeys;
        if (restores)
            for (const QString &rowKey : rowKeys) {
                copyKeys << StoreCopy(m, rowKey, QStringLiteral("-W%1").arg(++copies));
                ASSERT_FALSE(copyKeys.last().isEmpty()) << rowKey.toStdString();
            }

        // The save: "修改", the edit screen saves the record as shown.
        list->procSearch();
        if (singleKey && list->HasEditScreen() && IsControlVisibleEnabled(list->btnEdit))
            for (const QString &rowKey : rowKeys) {
                SCOPED_TRACE(rowKey.toStdString());
                const TStoredRow before = Stored(m, key, rowKey);
                ASSERT_TRUE(list->dtsBaseData->Locate(key, QVariant(rowKey)));
                const int savesBefore = saves;
                list->btnEditClick();
                if (saves == savesBefore)
                    continue; // no edit screen for this row (a unique code in use, say)
                walkedSaves << m.ModuleCode + u'/' + rowKey;
                EXPECT_EQ(Differences(m, before, Stored(m, key, rowKey), {QStringLiteral("EditDate")}),
                          QStringList());
            }

        // The restore: "删除" into the bin, "还原", the edit screen saves the record as shown.
        QFile::remove(GetDataRecycleBinFileName(ctx().Call.UserDatabaseCode, m, DataRecycleBinMasterFile));
        for (const QString &copyKey : copyKeys) {
            SCOPED_TRACE(copyKey.toStdString());
            const TStoredRow before = Stored(m, key, copyKey);
            list->procSearch();
            ASSERT_TRUE(list->dtsBaseData->Locate(key, QVariant(copyKey)));
            list->btnDeleteClick();
            ASSERT_TRUE(Stored(m, key, copyKey).empty()) << "deleted";
            QAction item;
            SetHelpContext(&item, m.ModuleNo);
            list->btnRecycleBinClick(&item);
            QWidget *bin = DataRecycleBinForm();
            ASSERT_TRUE(bin && bin->isVisible());
            TButton *restore = DataRecycleBinButton(bin, DataRecycleBinRestoreButtonName);
            if (!IsControlVisibleEnabled(restore)) {
                bin->hide();
                break;
            }
            TClientDataSet *rows = GridDataSet(DataRecycleBinMasterGrid(bin));
            ASSERT_TRUE(rows && rows->Locate(key, QVariant(copyKey)));
            const int savesBefore = saves;
            ASSERT_TRUE(CallOnClick(restore));
            ASSERT_EQ(saves, savesBefore + 1);
            const auto codeValue = before.find(code);
            ASSERT_NE(codeValue, before.end());
            const TStoredRow after = Stored(m, code, codeValue->second);
            ASSERT_FALSE(after.empty()) << "restored";
            walkedRestores << m.ModuleCode + u'/' + codeValue->second;
            // A restored record is a new record: its key and its stamps are its own.
            QStringList leftOut{key, QStringLiteral("EditDate"), QStringLiteral("CreateDate")};
            if (const auto it = restoreLeavesOut.find(m.ModuleCode); it != restoreLeavesOut.end())
                leftOut += it->second;
            EXPECT_EQ(Differences(m, before, after, leftOut), QStringList());
        }
        list->close();
    }
    EXPECT_EQ(boxes, QStringList());
    // The demo's figures: the public flag of customers (stored), the days unsold of goods and
    // the shelf-life days and date of stock by production date. The stock rows are written by
    // the orders alone (no "修改", no "删除"); customers C006 and the private one, and the
    // first goods G001, went through a save and, as copies, through a restore.
    EXPECT_EQ(
        computedSeen,
        (QStringList{QStringLiteral("frmCustomer:IsPublicCustomer"), QStringLiteral("frmGoods:UnsalableDays"),
                     QStringLiteral("frmInventoryProductionDate:ShelfLifeRemainingDays,ExpirationDate")}));
    EXPECT_EQ(walkedSaves,
              (QStringList{QStringLiteral("frmCustomer/6"), QStringLiteral("frmCustomer/") + privateKey,
                           QStringLiteral("frmGoods/1")}));
    EXPECT_EQ(walkedRestores,
              (QStringList{QStringLiteral("frmCustomer/C006-W1"), QStringLiteral("frmCustomer/PRIV-0-W2"),
                           QStringLiteral("frmGoods/G001-W3")}));
}
