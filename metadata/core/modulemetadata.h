#pragma once
// The complete module metadata of one open account set: the three registries, the field
// templates, the number/code lists, the language columns and feature switches the build
// reads, and the few process-wide lists derived from them. The client holds one in its
// application context; the stand-in server builds one per account set. Nothing here is a
// global: every routine that needs the metadata takes it as an argument.
#include "metadata/core/fieldtemplatelist.h"
#include "metadata/core/moduleregistry.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulesqlregistry.h"
#include "metadata/core/numbercodelist.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The columns of the language table ("Chinese" first) and their display names; the
// current display language is an index into them (0 = Chinese).
struct TLanguageColumns {
    QStringList ColumnNames;
    QStringList Captions;
    int CurrentLanguageFlag = 0;

    // name + "_" + column name of the language; the name unchanged for language 0 and for
    // numbers outside the columns.
    QString AddLanguageSuffix(const QString &name, int language) const;
    QString AppendCurrentLanguageSuffix(const QString &name) const
    {
        return AddLanguageSuffix(name, CurrentLanguageFlag);
    }
};

// Switches the application type sets before the metadata adjustments run.
struct TFeatureSwitches {
    bool GoodsColorEnabled = false;
    bool GoodsSizeEnabled = false;
    bool GoodsColorOrSizeEnabled = false;
    bool ShelfLifeEnabled = false;
};

class TModuleMetadata {
public:
    TModuleMetadata();
    TModuleMetadata(const TModuleMetadata &) = delete;
    TModuleMetadata &operator=(const TModuleMetadata &) = delete;

    TModuleRegistry Modules;
    TModuleFieldRegistry Fields;
    TModuleSQLRegistry SQLs;
    TFieldTemplateList OrderFieldTemplates;
    TFieldTemplateList ReportFieldTemplates;
    TSystemCodeLists CodeLists;
    TLanguageColumns Languages;
    TFeatureSwitches Switches;

    // Translation of a Chinese caption into the display language; identity by default.
    std::function<QString(const QString &)> Translate;
    QString TranslateText(const QString &text) const { return Translate ? Translate(text) : text; }
    // Where the build reports an error of one module that it skips (a plain message box in
    // the client, the log in the stand-in); ignored when unset.
    std::function<void(const QString &)> ShowPlainMessage;
    void ReportPlainMessage(const QString &text) const
    {
        if (ShowPlainMessage)
            ShowPlainMessage(text);
    }

    // Names of every module's AuditFlagField (built after the select statements).
    QSet<QString> AuditFlagFieldHash;
    bool AuditFlagFieldHashBuilt = false;
    // Finish-flag field names, built on first use while empty.
    mutable QStringList FinishFlagFieldList;

    // Set while the module links are computed; null when the account set lacks them.
    TModuleClass *PayToSupplierOrderModule = nullptr;
    TModuleClass *CustomerPayOrderModule = nullptr;

    // Database name written before "..": nothing sets it, so system tables read "..Table".
    QString JoinTableDatabaseName;

    // The approval-grid field lists (owned; not registered).
    TOwnedModuleFieldArray AuditProcedureFieldList;
    TOwnedModuleFieldArray AuditRecordFieldList;

    // Counts the times the metadata was cleared or built: what is derived from it and kept
    // elsewhere is kept for one generation only.
    uint64_t Generation = 0;

    // Frees every descriptor, template, list and hash built for the account set.
    void Clear();
};
