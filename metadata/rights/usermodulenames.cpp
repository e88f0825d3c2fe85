/*
 * Applies the account set's own module names and field captions over the shipped ones, and opens
 * the screen that edits one of them. ApplyUserModuleNames runs while the module rows load, before
 * the registry exists. It therefore finds the "frmUserModule" number in the local
 * "frmModule.dataset" file and asks the server directly. ApplyUserModuleFieldCaptions runs against
 * the built registry and writes captions into the registered fields. Both edit methods build a key
 * text and key values and share editRow, which locates the server's current row and opens the edit
 * screen with presets.
 */
#include "metadata/rights/usermodulenames.h"

#include "metadata/core/metatable.h"
#include "platform/dataset/clientdataset.h"

#include <QDir>

TUserModuleNames::TUserModuleNames(TBaseDataCache &cache, const QString &systemDataFolder, TBaseDataScreens *screens)
    : m_cache(cache), m_systemDataFolder(systemDataFolder), m_screens(screens)
{
}

int32_t TUserModuleNames::GetModuleNoFromSystemFile(const QString &moduleCode) const
{
    // Any EAppError from loading or reading the file becomes the message plus 0, so callers only
    // ever see 0.
    try {
        TClientDataSet modules;
        modules.LoadFromFile(QDir(m_systemDataFolder).filePath(QStringLiteral("frmModule.dataset")));
        const int code = modules.FieldDefs().IndexOf(QStringLiteral("ModuleCode"));
        const int number = modules.FieldDefs().IndexOf(QStringLiteral("ModuleNo"));
        if (code < 0 || number < 0)
            return 0;
        // A linear scan over the view rows in which the first code that matches regardless of case
        // wins, so "FRMUSERMODULE" finds "frmUserModule".
        for (int p = 0; p < modules.ViewCount(); ++p)
            if (modules.TextAt(p, code).compare(moduleCode, Qt::CaseInsensitive) == 0)
                return modules.TextAt(p, number).toInt();
        return 0;
    } catch (const EAppError &e) {
        const TModuleMetadata &md = m_cache.Metadata();
        m_cache.Ui().ShowPlainMessage(md.TranslateText(QStringLiteral("安装包不正确。")) + QStringLiteral("\r\n") +
                                      e.message());
        return 0;
    }
}

void TUserModuleNames::ApplyUserModuleNames(TMetaTable &moduleRows) const
{
    // The registry does not exist yet, hence the lookup in the local file. A number of 0 or less
    // skips the renaming entirely.
    const int32_t userModuleNo = GetModuleNoFromSystemFile(QStringLiteral("frmUserModule"));
    if (userModuleNo <= 0)
        return;
    TPacketVariant packet;
    // Fetches the whole user-name table. A failed call or a Null packet leaves every shipped name.
    if (!m_cache.Server().GetModuleSqlFieldData(userModuleNo, 1, QString(), QString(), QString(), QString(), packet) ||
        !packet)
        return;
    TClientDataSet names;
    names.SetData(*packet);
    const int numberColumn = moduleRows.indexOf(u"ModuleNo");
    const int nameColumn = moduleRows.indexOf(u"ModuleName");
    const int userNo = names.FieldDefs().IndexOf(QStringLiteral("ModuleNo"));
    const int userName = names.FieldDefs().IndexOf(QStringLiteral("UserModuleName"));
    if (!names.Active() || numberColumn < 0 || nameColumn < 0 || userNo < 0 || userName < 0)
        return;
    for (int p = 0; p < names.ViewCount(); ++p) {
        const QString name = names.TextAt(p, userName);
        if (name.isEmpty())
            continue; // keeps the shipped name
        const int32_t moduleNo = names.TextAt(p, userNo).toInt();
        // Only the first module row with this number is renamed. A user name whose number matches
        // no row is ignored.
        for (int r = 0; r < moduleRows.rowCount(); ++r) {
            if (moduleRows.record(r).intValue(u"ModuleNo") == moduleNo) {
                moduleRows.setCell(r, nameColumn, name);
                break;
            }
        }
    }
}

void TUserModuleNames::ApplyUserModuleFieldCaptions()
{
    TModuleMetadata &md = m_cache.Metadata();
    const int32_t moduleNo = md.Modules.GetModuleNoByCode(QStringLiteral("frmUserModuleField"));
    if (moduleNo <= 0)
        return;
    TClientDataSet captions;
    TModuleDataLoader loader(m_cache);
    if (!loader.QueryModuleDataWithResult(captions, moduleNo, 1, QString(), QString(), QString(), QString()) ||
        !captions.Active())
        return;
    const int module = captions.FieldDefs().IndexOf(QStringLiteral("ModuleNo"));
    const int table = captions.FieldDefs().IndexOf(QStringLiteral("TableNo"));
    const int name = captions.FieldDefs().IndexOf(QStringLiteral("FieldName"));
    const int caption = captions.FieldDefs().IndexOf(QStringLiteral("UserFieldCaption"));
    // All four columns are needed; if one is missing, no caption is applied at all.
    if (module < 0 || table < 0 || name < 0 || caption < 0)
        return;
    for (int p = 0; p < captions.ViewCount(); ++p) {
        // Rows naming a field absent from the registry are skipped. An empty UserFieldCaption is
        // still written, which blanks the field's caption.
        if (TModuleFieldClass *f = md.Fields.GetModuleField(captions.TextAt(p, module).toInt(),
                                                            captions.TextAt(p, table).toInt(),
                                                            captions.TextAt(p, name)))
            f->FieldCaption = captions.TextAt(p, caption);
    }
}

bool TUserModuleNames::editRow(const QString &moduleCode, const QString &keyText, const QStringList &keyValues,
                               const QString &currentText)
{
    TModuleMetadata &md = m_cache.Metadata();
    const TModuleClass *u = md.Modules.GetModuleByCode(moduleCode);
    // Without the user module in the registry or a screen provider nothing can be edited, and the
    // answer is false.
    if (!u || !m_screens)
        return false;
    // The row as the server has it now: edit it when it exists, else add it.
    TBaseDataRecordSet *ds = nullptr;
    QString key;
    QString current = currentText;
    // When the row is found, the key and the current name come from the server's row, so the
    // screen edits that row. Otherwise key stays empty and the presets fill a new one.
    if (m_cache.LocateCachedRecordRefreshed(u->ModuleNo, ds, keyText)) {
        key = TBaseDataCache::JoinedColumnsText(*ds, ds->CurrentPhysicalRow(), u->PrimaryKeyField);
        current = TBaseDataCache::JoinedColumnsText(*ds, ds->CurrentPhysicalRow(), u->PrimaryNameField);
    }
    QStringList presets;
    // Each key field is preset by position from keyValues, and a missing value becomes empty text.
    // For example, key field "ModuleNo" with values {"12"} gives "ModuleNo=12".
    const QStringList keyFields = u->PrimaryKeyField.split(u',');
    for (qsizetype i = 0; i < keyFields.size(); ++i)
        presets << keyFields[i] + u'=' + keyValues.value(i);
    // The name field gets the server's name when the row exists, else the caller's current text.
    presets << u->PrimaryNameField + u'=' + current;
    QString result;
    if (!m_screens->EditBaseDataRecordByModule(u->ModuleNo, key, presets, result, 0))
        return false;
    // Shown only after a save, because the names are applied once per start.
    m_cache.Ui().ShowHint(md.TranslateText(QStringLiteral("重新登陆之后才会生效。")) + QStringLiteral("\r\n") +
                          md.TranslateText(QStringLiteral("请重新登陆。")));
    return true;
}

bool TUserModuleNames::EditUserModuleName(int32_t moduleNo)
{
    const TModuleClass *m = m_cache.Metadata().Modules.GetModuleByNo(moduleNo);
    const QString number = QString::number(moduleNo);
    // The key text and the single key value are both the module number. An unregistered module
    // presets an empty name.
    return editRow(QStringLiteral("frmUserModule"), number, {number}, m ? m->ModuleName : QString());
}

bool TUserModuleNames::EditUserModuleFieldCaption(const TModuleFieldClass &field)
{
    // The key parts follow the user-field module's own key list, whatever order it names them in.
    const TModuleClass *u = m_cache.Metadata().Modules.GetModuleByCode(QStringLiteral("frmUserModuleField"));
    QStringList parts;
    // Each named key part is mapped to the field's value, and an unknown part name gives empty
    // text. With the key list "ModuleNo,TableNo,FieldName" and field 5/2/"Qty", the key text is
    // "5,2,Qty".
    for (const QString &name : (u ? u->PrimaryKeyField : QString()).split(u',', Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        parts << (n.compare(u"ModuleNo", Qt::CaseInsensitive) == 0   ? QString::number(field.ModuleNo)
                  : n.compare(u"TableNo", Qt::CaseInsensitive) == 0  ? QString::number(field.TableNo)
                  : n.compare(u"FieldName", Qt::CaseInsensitive) == 0 ? field.FieldName
                                                                       : QString());
    }
    return editRow(QStringLiteral("frmUserModuleField"), parts.join(u','), parts, field.FieldCaption);
}
