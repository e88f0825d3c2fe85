#pragma once
// An order screen on the stand-in's demo account set, started and ready for new orders and
// edits: every order command counts as built, floating messages are recorded instead of
// shown, and the test reads and writes the account set's database behind the server.
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordertesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>

// Records the floating messages instead of showing them.
class TFloatMessageRecorder final : public TMessageWindows {
public:
    explicit TFloatMessageRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

class TOrderEditingFixture : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedNotYetBuilt = TfrmBaseOrder::CommandsNotYetBuilt();
        TfrmBaseOrder::CommandsNotYetBuilt().clear();
        Start();
    }
    void TearDown() override
    {
        SetMessageWindows(nullptr);
        TfrmBaseOrder::CommandsNotYetBuilt() = savedNotYetBuilt;
        TOrderScreenFixture::TearDown();
    }
    void RecordFloatMessages() { SetMessageWindows(std::make_unique<TFloatMessageRecorder>(floatMessages)); }

    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    void Exec(const QString &sql) { ExecOnDatabaseFile(DatabaseFile(), sql); }
    // The first column of the first row as text; empty when there is none.
    QString Query(const QString &sql) { return QueryOnDatabaseFile(DatabaseFile(), sql); }
    // A copy of a stored order's master row under another number, with changed columns
    // ("CustomerNo=2, OrderDate='2024-06-12'").
    void CopyOrderRow(const QString &table, qint64 from, qint64 to, const QString &changes = QString())
    {
        Exec(QStringLiteral("create temp table m as select * from %1 where OrderNo=%2;"
                            "update m set OrderNo=%3%4;"
                            "insert into %1 select * from m; drop table m;")
                 .arg(table)
                 .arg(from)
                 .arg(to)
                 .arg(changes.isEmpty() ? QString() : u',' + changes));
    }

    // The master's field as text; "<none>" when the master has no row or no such field.
    static QString Master(const TfrmBaseOrder &screen, const QString &field)
    {
        if (!screen.dtsMain || !screen.dtsMain->Active() || screen.dtsMain->IsEmpty())
            return QStringLiteral("<none>");
        const TField *f = screen.dtsMain->FindField(field);
        return f ? f->AsString() : QStringLiteral("<none>");
    }
    static bool MasterIsNull(const TfrmBaseOrder &screen, const QString &field)
    {
        const TField *f = screen.dtsMain && screen.dtsMain->Active() && !screen.dtsMain->IsEmpty()
                              ? screen.dtsMain->FindField(field)
                              : nullptr;
        return f && f->IsNull();
    }
    static void SetMaster(TfrmBaseOrder &screen, const QString &field, const QString &value)
    {
        screen.dtsMain->Edit();
        screen.dtsMain->FieldByName(field).SetAsString(value);
        screen.dtsMain->Post();
    }
    static bool ShownAndEnabled(const QWidget *w) { return w && IsControlVisibleEnabled(w); }

    // The hint of a command refused while an order is being entered.
    QString InEditingHint(const TfrmBaseOrder &screen) const
    {
        return QStringLiteral("【") + screen.MP->ModuleName + QStringLiteral("】：\r\n该页面处在编辑状态。\r\n\r\n请保存后重试。");
    }
    // The balloon of a value copied into a new order.
    static QString CopiedValueBalloon(const QString &value, const QString &sourceOrderNo)
    {
        return QStringLiteral("默认值【") + value + QStringLiteral("】：\r\n来自于【") + sourceOrderNo +
               QStringLiteral("】\r\n您可以修改它。");
    }

    // The partner (customer or supplier) chosen in the order's header as the field's picker
    // does, with the columns it fills (the customer's discount rate among them); false when
    // the field, its control or the partner's cached record is missing.
    bool ChoosePartner(TfrmBaseOrder &s, int partnerNo)
    {
        TModuleFieldClass *field = nullptr;
        TModuleClass *partners = nullptr;
        bool customerSide = false;
        QString fieldName;
        TBaseDataCache *cache = BaseFormCacheOf(ctx());
        TBaseDataRecordSet *record = nullptr;
        if (!cache || !GetPartnerFieldModule(ctx().Metadata, *s.MP, field, partners, customerSide, fieldName))
            return false;
        QWidget *control = FindModuleFieldControl(&s, *field);
        if (!control || !cache->LocateCachedRecord(partners->ModuleNo, record, QString::number(partnerNo)))
            return false;
        FillDependentFieldValues(ctx().Metadata.Modules, ctx().Metadata.Fields, *cache, control, *field, true,
                                 record);
        return Master(s, field->KeyFieldName) == QString::number(partnerNo);
    }

    // The titles of the message boxes seen, one a line.
    std::string SeenMessages() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << m.title;
        return titles.join(u'\n').toStdString();
    }

    QSet<QString> savedNotYetBuilt;
    QStringList floatMessages;
};
