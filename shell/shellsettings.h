#pragma once
// Values the program keeps in one place instead of in its code: addresses of the maker's
// services, the demo account set's password, and where the developer switch lives. Each
// has the value the program always used as its default; Config.ini may override the ones
// a site may need to change (see ApplyConfigIniOverrides).
#include <QString>

struct TShellSettings {
    // The server the server dialog offers when "ServerAddress" is empty.
    QString DefaultServerHost = QStringLiteral("127.0.0.1");
    // The help site: user guides ("/UserGuide.php", "/UserGuide-Login.php") and the
    // title-bar link. Empty by default (no site belongs to this program): the help
    // controls are hidden and the application name is plain text; Config.ini [Help]
    // "WebSite" names one.
    QString MakerWebSite;
    // The host of the customer order-state page ("http://" + host + ":" + the server's
    // HTTP port + "/index.html?page=OrderState..."), shown as a QR code on orders of the
    // hosted service. Empty by default: the address of the application server the client
    // is connected to, the hosted server that also answers the HTTP port; Config.ini [Web]
    // "OrderStateHost" names another.
    QString OrderStateWebHost;
    // The password the demo account set is opened with; Config.ini [Database] "DemoPassword"
    // overrides it.
    QString DemoDatabasePassword = QStringLiteral("907");
    // The developer configuration file ([Debug] IsInDevelopment), outside the program
    // folder; empty: none.
    QString DeveloperConfigFile;
    // Certificates the upgrade download trusts in place of the system's store. Only tests
    // set it, to trust the certificate authority of their local HTTPS server.
    QString UpgradeExtraCaFile;
    // The base folder of the data tree "TesmoraSystem/" in place of the executable's folder
    // or the user's data home (tests and side-by-side installations); empty: the usual rule.
    QString DataFolderBase;
    // The installation's shipped system tables; empty: "SystemData/" beside the executable.
    QString ShippedSystemDataFolder;
    // The host (with ":port" when not 443) of the OCR web service the OCR screens send
    // pictures to; Config.ini [OCR] "Host" names another (a local stand-in).
    QString OcrHost = QStringLiteral("aip.baidubce.com");
    // Certificates the OCR request alone trusts in place of the system's store (a local
    // stand-in's own authority); empty: the system's store. Config.ini [OCR] "CaFile".
    QString OcrCaFile;
};

// Reads the values Config.ini may override ([Database] "DemoPassword", [Help] "WebSite",
// [Web] "OrderStateHost", [OCR] "Host" and "CaFile").
void ApplyConfigIniOverrides(TShellSettings &settings);

// The developer configuration file of this user: $XDG_CONFIG_HOME (default ~/.config)
// + "/tesmora/Developer.ini".
QString DefaultDeveloperConfigFile();
