/*
 * Sets the defaults of TShellSettings from the environment and from Config.ini. Each override is
 * applied only when the entry is non-empty, so a missing or blank entry keeps the built-in value.
 */
#include "shell/shellsettings.h"

#include "shell/startup/configini.h"

#include <QDir>

QString DefaultDeveloperConfigFile()
{
    // An unset or empty variable falls back to the home folder's .config.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tesmora/Developer.ini");
}

void ApplyConfigIniOverrides(TShellSettings &settings)
{
    // Unlike the hosts below, the password is not trimmed, so surrounding spaces stay part of it.
    const QString demo = ConfigIni::Read(QStringLiteral("Database"), QStringLiteral("DemoPassword"));
    if (!demo.isEmpty())
        settings.DemoDatabasePassword = demo;
    const QString site = ConfigIni::Read(QStringLiteral("Help"), QStringLiteral("WebSite")).trimmed();
    if (!site.isEmpty())
        settings.MakerWebSite = site;
    const QString orderStateHost = ConfigIni::Read(QStringLiteral("Web"), QStringLiteral("OrderStateHost")).trimmed();
    if (!orderStateHost.isEmpty())
        settings.OrderStateWebHost = orderStateHost;
    const QString ocrHost = ConfigIni::Read(QStringLiteral("OCR"), QStringLiteral("Host")).trimmed();
    if (!ocrHost.isEmpty())
        settings.OcrHost = ocrHost;
    const QString ocrCaFile = ConfigIni::Read(QStringLiteral("OCR"), QStringLiteral("CaFile")).trimmed();
    if (!ocrCaFile.isEmpty())
        settings.OcrCaFile = ocrCaFile;
}
