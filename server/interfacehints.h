#pragma once
// Interface hints: the texts behind the result numbers that saving, deleting,
// auditing, granting rights and the operation log answer (0 = success). Loaded once
// from the system table "frmInterfaceHint" (number, code, text per row); turns numbers
// and codes into user-visible texts and composes the message that names the module,
// field and record a result concerns.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class TClientDataSet;

// What composing a message needs of the module metadata and the base-data cache, which
// are built above this layer; the metadata layer fills these in. Missing functions
// answer "unknown" (empty).
struct THintLookups {
    std::function<QString(int moduleNo)> moduleName;       // the module's ModuleName, untranslated
    std::function<bool(int moduleNo)> isBaseDataModule;    // module type "BaseData"
    std::function<QString(int moduleNo)> primaryCodeField; // its PrimaryCodeField
    std::function<QString(int moduleNo)> nameField;        // its name field (GetModuleNameField)
    // The caption of a field registered for (module, table 1, field); nullopt when not registered.
    std::function<std::optional<QString>(int moduleNo, const QString &fieldName)> fieldCaption;
    // The display value of a field of the cached record whose key is `keyValue`; empty when not cached.
    std::function<QString(int moduleNo, const QString &fieldName, const QString &keyValue)> cachedFieldValue;
};

class TInterfaceHints {
public:
    // Empties the lookups and fills them from the hint table: the number, code and text
    // columns are the module's primary key, code and name fields. hintModuleNo is the
    // number of the module "frmInterfaceHint". Returns true.
    bool Load(int hintModuleNo, TClientDataSet &table, const QString &keyField, const QString &codeField,
              const QString &nameField);
    // Adds one row (the loader's step; also how tests fill the table).
    void Add(int number, const QString &code, const QString &text);
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    int HintModuleNo() const { return m_hintModuleNo; }
    void SetHintModuleNo(int moduleNo) { m_hintModuleNo = moduleNo; }

    // 0 for an empty code, the number of a known code (exact, case-sensitive), -1 otherwise.
    int GetInterfaceHintNo(const QString &code) const;
    // Untranslated text of a listed number.
    std::optional<QString> RawText(int number) const;

private:
    QHash<QString, int> m_numberByCode;
    QHash<int, QString> m_textByNumber;
    int m_hintModuleNo = 0;
    bool m_loaded = false;
};

struct TServerCallContext;

// Loads the hints into the context and sets its NetworkConnectionErrorHintNo.
bool LoadInterfaceHints(TServerCallContext &context, int hintModuleNo, TClientDataSet &table,
                        const QString &keyField, const QString &codeField, const QString &nameField);
int GetInterfaceHintNo(const TServerCallContext &context, const QString &code);
// Empty for 0; the translated text of a listed number; for any other number "【" + the
// translated name of the hint module + "】" + translated "未知错误。".
QString GetInterfaceHintText(const TServerCallContext &context, int number);
QString GetInterfaceHintTextByCode(const TServerCallContext &context, const QString &code);
// The hint text of a result with the module, field and record it concerns (the module
// and record the server named after a delete, a save or a usage check).
QString FormatHintMessageEx(const TServerCallContext &context, int number, int moduleNo, const QString &keyValue,
                            const QString &keyFieldName);
QString FormatHintMessage(const TServerCallContext &context, int number, int moduleNo, const QString &keyValue);
