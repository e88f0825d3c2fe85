// The save of the base-data edit screen: the checks in their fixed order (each answers the
// first error text, empty when it passes), the wait until the server's clock has passed the
// newest edit stamp the cache holds (so the saved record's stamp sorts after every stamp the
// client has seen), the server call and the texts made from its answer.
//
// Only the answer 0 is a saved record: any other number leaves the form open with its edits
// and keeps the key it had, so a refused new record is never taken for a saved one. One save
// runs at a time: the save button stays disabled from the click to the end of the chain,
// because the clock wait lets window messages through and a second Enter would otherwise
// send the record twice.
#include "basedata/basedataeditform.h"

#include "basedata/basedataproperty.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/secretcolumns.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/datasetrecordview.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"
#include "shell/startup/startupsequence.h"

#include <QElapsedTimer>
#include <QPointer>
#include <utility>
#include <vector>
#include <cmath>

namespace {

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

QString ExceptionText()
{
    return DescribeException(std::current_exception()).message;
}

// A time of the program's clocks in whole milliseconds: two times within one millisecond
// count as equal, whatever the rounding of their day fractions.
qint64 WholeMilliseconds(TDateTime value)
{
    return std::llround(value * 86400000.0);
}

// The integer a field of the current row reads as: null or empty reads 0, a fraction is
// rounded.
qint64 IntegerValueOf(const TField &field)
{
    if (field.IsNull())
        return 0;
    const QString text = field.AsString().trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    return ok ? std::llround(d) : 0;
}

// While it lives, the record's stored computed columns hold the values the store has (as
// loaded, or as a new record's defaults and preset values gave them) instead of the figures
// the screen shows there, so that a save writes back nothing it computed for display;
// afterwards the figures are shown again. The writes fire no change handlers.
class TStoredValuesInPlace {
public:
    TStoredValuesInPlace(TClientDataSet &ds, const std::vector<std::pair<QString, QVariant>> &stored) : m_ds(ds)
    {
        for (const auto &[name, value] : stored)
            if (TField *field = ds.FindField(name)) {
                m_shown.emplace_back(field, field->IsNull() ? QVariant() : field->AsVariant());
                write(*field, value);
            }
        PostIfEditing(m_ds);
    }
    ~TStoredValuesInPlace()
    {
        try {
            for (const auto &[field, value] : m_shown)
                write(*field, value);
            PostIfEditing(m_ds);
        } catch (...) {
            // The record was saved or refused already; the figures come back with its next load.
        }
    }
    TStoredValuesInPlace(const TStoredValuesInPlace &) = delete;
    TStoredValuesInPlace &operator=(const TStoredValuesInPlace &) = delete;

private:
    void write(TField &field, const QVariant &value)
    {
        EditIfBrowsing(m_ds);
        const bool readOnly = field.ReadOnly();
        field.SetReadOnly(false);
        SetFieldVariantSilently(field, value);
        field.SetReadOnly(readOnly);
    }

    TClientDataSet &m_ds;
    std::vector<std::pair<TField *, QVariant>> m_shown;
};

// A bound of a field that reads as an integer; non-integer bounds ("0.5") are not bounds.
std::optional<qint64> IntegerBound(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 bound = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(bound) : std::nullopt;
}

QString FieldText(const TClientDataSet &ds, const QString &fieldName)
{
    const TField *field = fieldName.isEmpty() ? nullptr : ds.FindField(fieldName);
    return field ? field->AsString() : QString();
}

// Keeps the save button disabled while one save runs and gives it back afterwards.
class TOneSaveAtATime {
public:
    TOneSaveAtATime(bool &saving, TButton *button) : m_saving(saving), m_button(button)
    {
        m_saving = true;
        if (m_button)
            m_button->setEnabled(false);
    }
    ~TOneSaveAtATime()
    {
        m_saving = false;
        if (m_button)
            m_button->setEnabled(true);
    }
    TOneSaveAtATime(const TOneSaveAtATime &) = delete;
    TOneSaveAtATime &operator=(const TOneSaveAtATime &) = delete;

private:
    bool &m_saving;
    QPointer<TButton> m_button;
};

} // namespace

void TfrmBaseDataEdit::btnSaveClick()
{
    if (!IsControlVisibleEnabled(btnSave) || m_saving)
        return;
    QString errorText;
    {
        TOneSaveAtATime guard(m_saving, btnSave);
        errorText = BaseDataProcSave();
    }
    if (!errorText.isEmpty()) {
        ShowErrorMessage(errorText);
        return;
    }
    ShowFloatMessage(Bracketed(Tx(u"保存")) + QStringLiteral("：") + LineSeparator + Tx(u"成功。"));
    if (CloseAfterSaved)
        close();
}

QString TfrmBaseDataEdit::BaseDataProcSave()
{
    if (!MP || !dtsDetail || !dtsDetail->Active())
        return Tx(u"数据未保存。");
    TModuleMetadata &md = Context().Metadata;
    PostIfEditing(*dtsDetail);
    if (dtsDetail->IsEmpty())
        return Tx(u"数据未保存。");
    SetDisplayLabelsFromModule(*dtsDetail, MP->ModuleNo, 1);

    TModuleFieldClass *failed = nullptr;
    QString errorText =
        CheckRequiredFieldsOfRecord(md, MP->ModuleNo, 1, TDataSetRecordView(*dtsDetail), failed);
    if (!errorText.isEmpty()) {
        if (failed)
            FocusModuleFieldEdit(this, *failed);
        return errorText;
    }

    try {
        CheckRecordBeforeSave(errorText);
        if (errorText.isEmpty())
            CheckMinMaxValues(errorText);
        if (errorText.isEmpty())
            errorText = BaseDataInitSave();
        if (errorText.isEmpty())
            errorText = ClientCheckParentNo();
        if (errorText.isEmpty())
            SaveRecordToServer(errorText);
        if (errorText.isEmpty())
            AfterSaveRecord(errorText);
        if (errorText.isEmpty())
            m_isOk = true;
    } catch (...) {
        errorText = ExceptionText();
        // A silent abort has no message of its own, yet nothing was saved.
        if (errorText.isEmpty())
            errorText = Tx(u"数据未保存。");
    }
    return errorText;
}

void TfrmBaseDataEdit::CheckRecordBeforeSave(QString &errorText)
{
    CheckRelatedFields(errorText);
}

// A secret column (the employee's password) is never loaded, so its box starts empty; a
// stored record whose server copy holds one counts as filled.
bool TfrmBaseDataEdit::HoldsStoredSecret(const QString &fieldName)
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache || !MP || strBasePrivateKeyFieldValue.isEmpty() ||
        !cache->SecretColumns().IsSecret(MP->ModuleNo, fieldName))
        return false;
    TBaseDataRecordSet *rows = nullptr;
    if (!cache->RefreshCachedBaseDataSet(MP->ModuleNo, rows) || !rows || !rows->Active() ||
        !LocateByFieldList(*rows, MP->PrimaryKeyField, strBasePrivateKeyFieldValue))
        return false;
    return !cache->VerifyCachedSecret(MP->ModuleNo, strBasePrivateKeyFieldValue, fieldName, QString());
}

void TfrmBaseDataEdit::CheckRelatedFields(QString &errorText)
{
    errorText.clear();
    if (!MP || !dtsDetail)
        return;
    const TModuleMetadata &md = Context().Metadata;
    for (const TRelatedFieldEntry &entry : RelatedFieldList) {
        const TField *box = dtsDetail->FindField(entry.checkBoxField);
        if (!box || box->IsNull() || !box->AsBoolean())
            continue;
        for (const QString &line : entry.governed) {
            const QString fieldName = line.section(u'=', 0, 0).trimmed();
            if (line.section(u'=', 1).trimmed() != u"1")
                continue;
            const TField *governed = dtsDetail->FindField(fieldName);
            if (!governed || !governed->AsString().isEmpty() || HoldsStoredSecret(fieldName))
                continue;
            TModuleFieldClass *field = md.Fields.GetModuleField(MP->ModuleNo, 1, fieldName);
            if (field)
                FocusModuleFieldEdit(this, *field);
            errorText = Bracketed(GetModuleFieldCaption(md, MP->ModuleNo, 1, entry.checkBoxField)) +
                        QStringLiteral("：") + Tx(u"已勾选。") + LineSeparator + LineSeparator +
                        Tx(u"请填写") + Bracketed(field ? md.TranslateText(field->FieldCaption) : fieldName);
            return;
        }
    }
}

void TfrmBaseDataEdit::CheckMinMaxValues(QString &errorText)
{
    errorText.clear();
    if (!MP || !dtsDetail)
        return;
    const TModuleMetadata &md = Context().Metadata;
    for (const TModuleFieldClass *field : md.Fields.TableFields(MP->ModuleNo, 1)) {
        const TField *column = dtsDetail->FindField(field->FieldName);
        if (!column)
            continue;
        const QString caption = Bracketed(md.TranslateText(field->FieldCaption)) + QStringLiteral("：");
        const qint64 v = IntegerValueOf(*column);
        if (const std::optional<qint64> min = IntegerBound(field->MinValue); min && v < *min) {
            errorText = caption + QString::number(v) + QStringLiteral("  ＜  ") + Bracketed(Tx(u"最小值")) +
                        QStringLiteral("：") + QString::number(*min);
            return;
        }
        if (const std::optional<qint64> max = IntegerBound(field->MaxValue); max && v > *max) {
            errorText = caption + QString::number(v) + QStringLiteral("  ＞  ") + Bracketed(Tx(u"最大值")) +
                        QStringLiteral("：") + QString::number(*max);
            return;
        }
    }
}

QString TfrmBaseDataEdit::BaseDataInitSave()
{
    if (!MP)
        return {};
    QString errorText = CheckMultiPrimaryKeyField();
    if (errorText.isEmpty())
        errorText = AutoCreateCode();
    if (errorText.isEmpty())
        errorText = CheckPrimaryName();
    if (errorText.isEmpty() && (MP->ModuleCode == u"frmSelfMadeMaterialComponent" ||
                                MP->ModuleCode == u"frmOutsourcingMaterialComponent"))
        CheckComponentNotSelfContained(Context(), *MP, *dtsDetail, errorText);
    if (errorText.isEmpty() &&
        (MP->ModuleCode == u"frmSupplierGoodsMapping" || MP->ModuleCode == u"frmCustomerGoodsMapping" ||
         MP->ModuleCode == u"frmSupplierMaterialMapping"))
        errorText = CheckSupplierCustomerGoodsKeyField();
    return errorText;
}

QString TfrmBaseDataEdit::CheckMultiPrimaryKeyField()
{
    if (!MP || !dtsDetail || !MP->PrimaryKeyFieldIsMulti || !strBasePrivateKeyFieldValue.isEmpty())
        return {};
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    TBaseDataRecordSet *cached = nullptr;
    const QString keyText = GetFieldListValues(*dtsDetail, MP->PrimaryKeyField);
    if (!cache || keyText.isEmpty() || !cache->LocateCachedRecordRefreshed(MP->ModuleNo, cached, keyText))
        return {};
    const TModuleMetadata &md = Context().Metadata;
    QStringList parts;
    for (const QString &keyField : MP->PrimaryKeyField.split(u',', Qt::SkipEmptyParts)) {
        TModuleFieldClass *shown = nullptr;
        md.Fields.FindEditableFieldByKeyFieldName(MP->ModuleNo, 1, keyField.trimmed(), shown);
        parts << Bracketed(shown ? FieldText(*dtsDetail, shown->FieldName) : QString());
    }
    return parts.join(QStringLiteral(" + ")) + QStringLiteral("：") + LineSeparator + Tx(u"已存在。");
}

QString TfrmBaseDataEdit::AutoCreateCode()
{
    if (!MP || !dtsDetail || MP->PrimaryCodeField.isEmpty())
        return {};
    const TModuleMetadata &md = Context().Metadata;
    const TModuleFieldClass *field = md.Fields.GetModuleField(MP->ModuleNo, 1, MP->PrimaryCodeField);
    TField *column = dtsDetail->FindField(MP->PrimaryCodeField);
    if (!field || field->ReadOnlyFlag || !column)
        return {};
    QString code = column->AsString().trimmed();
    if (code.isEmpty())
        code = CreateNewCode();
    if (dtsDetail->State() == TDataSetState::Browse)
        dtsDetail->Edit();
    column->SetAsString(code);
    dtsDetail->Post();
    bool valid = !code.contains(QStringLiteral(" | ")) && !code.contains(u',');
    for (const QChar c : code)
        valid = valid && c.unicode() >= 33 && c.unicode() <= 126;
    if (valid)
        return {};
    return GetModuleFieldCaption(md, MP->ModuleNo, 1, MP->PrimaryCodeField) + Bracketed(code) +
           QStringLiteral(":") + LineSeparator + Tx(u"它包含有无效的字符。");
}

QString TfrmBaseDataEdit::CheckPrimaryName()
{
    if (!MP || !dtsDetail || MP->PrimaryNameField.isEmpty())
        return {};
    const TModuleMetadata &md = Context().Metadata;
    const TModuleFieldClass *field = md.Fields.GetModuleField(MP->ModuleNo, 1, MP->PrimaryNameField);
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!field || !field->IsUnique || !cache)
        return {};
    const QString name = FieldText(*dtsDetail, MP->PrimaryNameField);
    QString key;
    if (name.isEmpty() || !cache->GetCachedKeyByName(MP->ModuleNo, name, true, key) ||
        key == strBasePrivateKeyFieldValue)
        return {};
    return md.TranslateText(field->FieldCaption) + Bracketed(name) + QStringLiteral(":") + LineSeparator +
           GetInterfaceHintTextByCode(Context().Call, QStringLiteral("SaveHint_UseByAnotherRecord"));
}

QString TfrmBaseDataEdit::CheckSupplierCustomerGoodsKeyField()
{
    if (!MP || !dtsDetail)
        return {};
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *cached = nullptr;
    if (!cache || !cache->RefreshCachedBaseDataSet(MP->ModuleNo, cached) || !cached->Active() ||
        !MatchRecords(*cached, *dtsDetail, MP->PrimaryKeyField))
        return {};
    const QString rowKey = GetFieldListValues(*cached, MP->PrimaryKeyField);
    const QString recordCode = FieldText(*dtsDetail, MP->PrimaryCodeField);
    const QString rowCode = FieldText(*cached, MP->PrimaryCodeField);
    if (rowKey == strBasePrivateKeyFieldValue && rowCode == recordCode)
        return {};

    const TModuleMetadata &md = context.Metadata;
    TModuleFieldClass *first = nullptr;
    TModuleFieldClass *second = nullptr;
    md.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->FirstPrimaryKeyField, first);
    md.Fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 1, MP->SecondPrimaryKeyField, second);
    const QString f1 = first ? md.TranslateText(first->FieldCaption) : QString();
    const QString f2 = GetModuleFieldCaption(md, MP->ModuleNo, 1, MP->PrimaryCodeField);
    const QString f3 = second ? md.TranslateText(second->FieldCaption) : QString();
    const QString v1 = first ? FieldText(*dtsDetail, first->FieldName) : QString();
    const QString v3 = second ? FieldText(*dtsDetail, second->FieldName) : QString();
    const QString sep = QStringLiteral(", ");
    const QString colon = QStringLiteral(": ");
    const QString message = Tx(u"该项已经存在于另一个记录中了。") + LineSeparator + Tx(u"当前记录") + colon +
                            f1 + colon + v1 + sep + f2 + colon + recordCode + sep + f3 + colon + v3 +
                            LineSeparator + LineSeparator + Tx(u"记录") + QStringLiteral("2: ") + f1 + colon +
                            v1 + sep + f2 + colon + rowCode + sep + f3 + colon + v3 + LineSeparator;
    const bool overwrite =
        AskYesNoRed(message + LineSeparator + Tx(u"即将执行以下操作") + QStringLiteral("：【") + Tx(u"覆盖") +
                        QStringLiteral("】") + LineSeparator + Tx(u"是否要继续？"),
                    Tx(u"覆盖"), 12);
    if (!overwrite)
        return message;
    // The edits go over the existing row, which keeps its own key: the save then updates it.
    TClientDataSet kept;
    CopyDataSetWith(*dtsDetail, kept);
    OpenThisDataset(rowKey);
    if (dtsDetail->Active() && !dtsDetail->IsEmpty()) {
        CopyRecordFieldsExcept(kept, *dtsDetail, MP->PrimaryKeyField);
        PostIfEditing(*dtsDetail);
    }
    return {};
}

QString TfrmBaseDataEdit::ClientCheckParentNo()
{
    if (!MP || !dtsDetail)
        return {};
    const TField *parent = dtsDetail->FindField(QStringLiteral("ParentNo"));
    const qint64 parentNo = parent ? IntegerValueOf(*parent) : 0;
    if (parentNo == 0)
        return {};
    const QString keyField = MP->PrimaryKeyField.section(u',', 0, 0).trimmed();
    const TField *key = dtsDetail->FindField(keyField);
    const qint64 ownKey = key ? IntegerValueOf(*key) : 0;
    if (parentNo == ownKey)
        return Bracketed(Tx(u"上级类别")) + Tx(u"不允许是其本身。");
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *cached = nullptr;
    if (!cache || !cache->RefreshCachedBaseDataSet(MP->ModuleNo, cached) || !cached->Active())
        return {};
    const int hintNo = CheckParentNotDescendant(context, *cached, keyField, ownKey, parentNo);
    if (hintNo <= 0)
        return {};
    return Bracketed(FieldText(*cached, MP->PrimaryNameField)) + QStringLiteral(": ") +
           GetInterfaceHintText(context.Call, hintNo);
}

void TfrmBaseDataEdit::SaveRecordToServer(QString &errorText)
{
    errorText.clear();
    if (!MP || !dtsDetail)
        return;
    TAppContext &context = Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);

    // The record's stamp must sort after every stamp the cache holds: wait until the server's
    // clock is past the newest one, to the millisecond. A clock that stays behind gives up
    // after the limit rather than holding the screen for ever.
    // The program's copy of the server clock moves by whole seconds, so right after a save
    // (an import saves row after row) it lies behind the stamp just written although the
    // server is already past it: the server is asked first, and a wait lasts only as long as
    // the server still lacks (at most half a second before it is asked again).
    const qint64 newest = WholeMilliseconds(cache ? cache->GetCachedMaxEditDate(MP->ModuleNo) : 0);
    QElapsedTimer waited;
    waited.start();
    qint64 now = WholeMilliseconds(ServerDateTime());
    if (now <= newest)
        now = WholeMilliseconds(RefreshServerNow());
    while (now <= newest) {
        const qint64 left = ServerClockWaitLimitMs - waited.elapsed();
        if (left <= 0) {
            errorText = Tx(u"等待服务器时间超时，数据未保存。");
            return;
        }
        Delay(int(std::min<qint64>({500, left, std::max<qint64>(newest - now + 1, 1)})));
        now = WholeMilliseconds(RefreshServerNow());
    }

    QString keyText = strBasePrivateKeyFieldValue;
    QString anotherKeyText;
    QString refusalText;
    qint32 result = 0;
    {
        const TStoredValuesInPlace stored(*dtsDetail, StoredComputedValues);
        result = CallSaveRecord(keyText, anotherKeyText, refusalText);
    }
    // Only 0 is a saved record. A refusal, a failed connection or an unknown number leaves
    // the record as edited, under the key it had.
    if (result == 0) {
        strBasePrivateKeyFieldValue = keyText;
        SetTypedPassword(keyText, errorText);
        return;
    }
    if (!refusalText.isEmpty()) {
        errorText = refusalText;
        return;
    }
    if (result == GetInterfaceHintNo(context.Call, QStringLiteral("SaveHint_EditByOthers")))
        anotherKeyText = strBasePrivateKeyFieldValue;
    const QString hint = GetInterfaceHintText(context.Call, result);
    errorText = hint.isEmpty() ? Tx(u"数据未保存。") : hint;
    if (anotherKeyText.isEmpty() || MP->PrimaryCodeField.isEmpty() || !cache)
        return;
    TBaseDataRecordSet *cached = nullptr;
    if (!cache->RefreshCachedBaseDataSet(MP->ModuleNo, cached) || !cached->Active() ||
        !LocateByFieldList(*cached, MP->PrimaryKeyField, anotherKeyText))
        return;
    const TModuleMetadata &md = context.Metadata;
    const QString codeCaption = GetModuleFieldCaption(md, MP->ModuleNo, 1, MP->PrimaryCodeField);
    const QString indent = QStringLiteral("    ");
    const QString colon = QStringLiteral(": ");
    errorText = codeCaption + Bracketed(FieldText(*dtsDetail, MP->PrimaryCodeField)) + QStringLiteral(":") +
                LineSeparator + hint + LineSeparator + indent + codeCaption + colon +
                FieldText(*cached, MP->PrimaryCodeField) + LineSeparator + indent +
                GetModuleFieldCaption(md, MP->ModuleNo, 1, MP->PrimaryNameField) + colon +
                FieldText(*cached, MP->PrimaryNameField) + LineSeparator + indent + Tx(u"编辑时间") + colon +
                FieldText(*cached, MP->EditDateField) + LineSeparator;
}

// A save never writes an employee's password: one typed in the edit screen is set after the
// save by the change-password method, as an administrator's reset (the server refuses it to
// anyone else), which carries the new password's keys, never the password.
void TfrmBaseDataEdit::SetTypedPassword(const QString &keyText, QString &errorText)
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache || !MP || MP->ModuleCode != u"frmEmployee" || !dtsDetail)
        return;
    for (const QString &name : cache->SecretColumns().ColumnsOf(MP->ModuleNo)) {
        const TField *typed = dtsDetail->FindField(name);
        if (!typed || typed->IsNull() || typed->AsString().isEmpty())
            continue;
        if (!CallInterfaceEmployeeResetPassword(Context().Call, keyText.toInt(), typed->AsString()))
            errorText = Tx(u"修改密码") + LineSeparator + Tx(u"失败。");
    }
}

qint32 TfrmBaseDataEdit::CallSaveRecord(QString &keyText, QString &anotherKeyText, QString &)
{
    // SaveRecordToServer says the refusal in the screen's own box.
    return CallSaveBaseData(Context().Call, MP->ModuleNo, BaseDataOriginalData, *dtsDetail, keyText, anotherKeyText,
                            THintBox::NotShown);
}

void TfrmBaseDataEdit::AfterSaveRecord(QString &errorText)
{
    errorText.clear();
    if (!MP || MP->ModuleCode != u"frmCompany")
        return;
    TAppContext &context = Context();
    LoadCompanyInfo(context);
    if (context.MainWindow)
        context.MainWindow->SetMainFormCaption();
}
