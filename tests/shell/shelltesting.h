#pragma once
// What the shell's tests share: a temporary data folder with an installed application
// type, an application context that records the end of the program, a stand-in for the
// base-data cache and rights, and a driver that answers modal windows as they come up.
#include "foundation/scrambledtext.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/inifile.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/startup/shelldataservices.h"
#include "shell/startup/cachedataservices.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// Config.ini of a start-up that confirms its server, account-set and login dialogs by
// itself: the stand-in at host:port, the demo account set, the given employee.
inline void WriteAutoLoginConfig(const QString &host, int port, int employeeNo, const QString &password,
                                 bool employeeAutoLogin = true)
{
    TIniFile ini(DataFolders().ConfigIniFileName);
    const struct {
        const char *section, *key;
        QString value;
    } values[] = {
        {"Server", "ServerAddress", host},
        {"Server", "PortNo", QString::number(port)},
        {"Server", "AutoLogin", QStringLiteral("1")},
        {"Server", "AutoLoginAfterSeconds", QStringLiteral("1")},
        {"Database", "DatabaseName", QStringLiteral("demo")},
        {"Database", "Password", ScrambleText(QStringLiteral("907"))},
        {"Database", "AutoLogin", QStringLiteral("1")},
        {"Database", "AutoLoginAfterSeconds", QStringLiteral("1")},
        {"Employee", "EmployeeNo", QString::number(employeeNo)},
        {"Employee", "Password", ScrambleText(password)},
        {"Employee", "RememberPassword", QStringLiteral("1")},
        {"Employee", "AutoLogin", employeeAutoLogin ? QStringLiteral("1") : QStringLiteral("0")},
        {"Employee", "AutoLoginAfterSeconds", QStringLiteral("1")},
    };
    for (const auto &v : values)
        ini.writeString(QLatin1String(v.section), QLatin1String(v.key), v.value);
}

// The edition's row of "frmApplicationType" written as the installation ships it.
inline void WriteApplicationTypeFile(const QString &systemDataFolder, const QString &code = QStringLiteral("EditionZeta"))
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("ApplicationTypeNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("ApplicationTypeCode"), TFieldType::WideString, 50);
    ds.FieldDefs().Add(QStringLiteral("ApplicationTypeName"), TFieldType::WideString, 50);
    ds.FieldDefs().Add(QStringLiteral("GoodsColorEnabled"), TFieldType::Boolean);
    ds.FieldDefs().Add(QStringLiteral("GoodsSizeEnabled"), TFieldType::Boolean);
    ds.FieldDefs().Add(QStringLiteral("ShelfLifeEnabled"), TFieldType::Boolean);
    ds.FieldDefs().Add(QStringLiteral("ExeFileName"), TFieldType::WideString, 50);
    ds.FieldDefs().Add(QStringLiteral("TestDatabase"), TFieldType::WideString, 50);
    ds.CreateDataSet();
    const struct {
        int no;
        const char *code;
        const char16_t *name;
        bool color, size, shelf;
        const char *exe, *demo;
    } rows[] = {
        {1, "EditionAlpha", u"商贸版", false, false, false, "TesmoraTrade", "demoa"},
        {6, "EditionZeta", u"服装生产版", true, true, true, "Tesmora", "demo"},
    };
    for (const auto &r : rows) {
        // The sixth edition's row carries the code asked for (another code: no such row).
        const QString rowCode = r.no == 6 ? code : QString::fromLatin1(r.code);
        ds.Append();
        ds.FieldByName(QStringLiteral("ApplicationTypeNo")).SetAsInteger(r.no);
        ds.FieldByName(QStringLiteral("ApplicationTypeCode")).SetAsString(rowCode);
        ds.FieldByName(QStringLiteral("ApplicationTypeName")).SetAsString(QString::fromUtf16(r.name));
        ds.FieldByName(QStringLiteral("GoodsColorEnabled")).SetAsBoolean(r.color);
        ds.FieldByName(QStringLiteral("GoodsSizeEnabled")).SetAsBoolean(r.size);
        ds.FieldByName(QStringLiteral("ShelfLifeEnabled")).SetAsBoolean(r.shelf);
        ds.FieldByName(QStringLiteral("ExeFileName")).SetAsString(QLatin1String(r.exe));
        ds.FieldByName(QStringLiteral("TestDatabase")).SetAsString(QLatin1String(r.demo));
        ds.Post();
    }
    QDir().mkpath(systemDataFolder);
    ds.SaveToFile(QDir(systemDataFolder).filePath(QStringLiteral("frmApplicationType.dataset")));
}

// A data folder of its own, with the application type installed, set as the program's.
struct TShellTestFolder {
    TShellTestFolder()
    {
        DataFolders() = ComputeDataFolders(dir.path(), true, QString(), QDir::homePath());
        CreateDataFolders(DataFolders());
        WriteApplicationTypeFile(DataFolders().SystemDataFolder);
    }
    QString Base() const { return dir.path(); }
    QString ConfigIni() const { return DataFolders().ConfigIniFileName; }
    QTemporaryDir dir;
};

// The base-data cache and rights as the tests need them: an employee table and a set of
// granted modules.
class TFakeDataServices final : public TShellDataServices {
public:
    TFakeDataServices()
    {
        Employees.FieldDefs().Add(QStringLiteral("EmployeeNo"), TFieldType::Integer);
        Employees.FieldDefs().Add(QStringLiteral("EmployeeCode"), TFieldType::WideString, 20);
        Employees.FieldDefs().Add(QStringLiteral("EmployeeName"), TFieldType::WideString, 40);
        Employees.FieldDefs().Add(QStringLiteral("Password"), TFieldType::WideString, 40);
        Employees.FieldDefs().Add(QStringLiteral("CanLoginSystem"), TFieldType::Boolean);
        Employees.FieldDefs().Add(QStringLiteral("StopFlag"), TFieldType::Boolean);
        Employees.FieldDefs().Add(QStringLiteral("SystemFlag"), TFieldType::Boolean);
        Employees.FieldDefs().Add(QStringLiteral("CanViewFinanceField"), TFieldType::Boolean);
        Employees.CreateDataSet();
    }

    void AddEmployee(int no, const QString &code, const QString &name, const QString &password, bool canLogin,
                     bool stopped = false, bool system = false)
    {
        Employees.Append();
        Employees.FieldByName(QStringLiteral("EmployeeNo")).SetAsInteger(no);
        Employees.FieldByName(QStringLiteral("EmployeeCode")).SetAsString(code);
        Employees.FieldByName(QStringLiteral("EmployeeName")).SetAsString(name);
        Employees.FieldByName(QStringLiteral("Password")).SetAsString(password);
        Employees.FieldByName(QStringLiteral("CanLoginSystem")).SetAsBoolean(canLogin);
        Employees.FieldByName(QStringLiteral("StopFlag")).SetAsBoolean(stopped);
        Employees.FieldByName(QStringLiteral("SystemFlag")).SetAsBoolean(system);
        Employees.FieldByName(QStringLiteral("CanViewFinanceField")).SetAsBoolean(false);
        Employees.Post();
    }

    void AdjustModuleRows(TMetaTable &) override {}
    void InitBaseDataCache() override {}
    void FreeBaseDataCache() override {}
    TClientDataSet *RefreshCachedBaseDataSet(const QString &code) override
    {
        return code == QLatin1String("frmEmployee") ? &Employees : nullptr;
    }
    TClientDataSet *LocateCachedRecord(const QString &code, const QString &key) override
    {
        if (code != QLatin1String("frmEmployee"))
            return nullptr;
        return Employees.Locate(QStringLiteral("EmployeeNo"), key.toInt()) ? &Employees : nullptr;
    }
    bool VerifyCachedSecret(const QString &code, const QString &key, const QString &column,
                            const QString &typed) override
    {
        ++SecretChecks;
        TClientDataSet *ds = LocateCachedRecord(code, key);
        return ds && ds->FieldByName(column).AsString() == typed;
    }
    void ApplyUserModuleFieldCaptions() override {}
    void LoadAllModuleSystemData() override {}
    void LoadEmployeeModuleRight(int, bool isSystem) override
    {
        ++RightLoads;
        System = isSystem;
    }
    bool EmployeeHasModuleRight(int moduleNo) override { return System || Granted.contains(moduleNo); }
    bool CheckModuleAccessRight(const QString &code) override
    {
        if (Refused.contains(code)) {
            RefusedShown << code;
            return false;
        }
        return true;
    }

    TClientDataSet Employees;
    QSet<int> Granted;
    QSet<QString> Refused;
    QStringList RefusedShown;
    bool System = false;
    int RightLoads = 0;
    int SecretChecks = 0;
};

// An application context on its own call state that records the end of the program.
struct TShellTestContext {
    TShellTestContext() : context(call)
    {
        context.TerminateApplication = [this] { ++terminations; };
        context.Settings.DataFolderBase = folder.Base();
        context.Settings.DefaultServerHost = QStringLiteral("127.0.0.1");
        auto services = std::make_unique<TFakeDataServices>();
        data = services.get();
        context.DataServices = std::move(services);
    }
    // Reaches the server through the real cache and data services instead of the fake.
    void UseCacheDataServices()
    {
        context.DataServices = std::make_unique<TCacheDataServices>(context);
        data = nullptr;
    }
    TShellTestFolder folder;
    TServerCallContext call;
    TAppContext context;
    TFakeDataServices *data = nullptr;
    int terminations = 0;
};

// What a message box showed.
struct TSeenMessage {
    int kind = -1;
    QString title;
    QString detail;
};

// Answers modal windows as they come up: each handler is offered every new modal window
// and says whether it dealt with it. Message boxes that no handler takes are read and
// closed (recorded in Messages). Runs from a repeating timer of the event loop.
class TModalDriver : public QObject {
public:
    using THandler = std::function<bool(QWidget *window)>;

    TModalDriver()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void On(THandler handler) { m_handlers.push_back(std::move(handler)); }
    std::vector<TSeenMessage> Messages;
    QStringList Windows; // object names of every modal window seen, in order

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_busy)
            return;
        if (w != m_last.data()) {
            m_last = w;
            Windows << w->objectName();
        }
        m_busy = true;
        bool taken = false;
        for (THandler &h : m_handlers)
            if (h(w)) {
                taken = true;
                break;
            }
        if (!taken)
            if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
                Messages.push_back({d->DialogType, d->txtTitle->toPlainText(),
                                    d->txtDetail ? d->txtDetail->toPlainText() : QString()});
                d->reject();
            }
        m_busy = false;
    }

    QTimer m_timer;
    std::vector<THandler> m_handlers;
    QPointer<QWidget> m_last;
    bool m_busy = false;
};

// Runs the event loop until the condition holds (checked every few milliseconds); false
// when the guard of a minute passes first, which only a hung program reaches.
inline bool RunUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    check.start();
    guard.start(60'000);
    return loop.exec() == 0;
}
