#pragma once
// The calls whose server methods carry no version: server time, server version,
// download links, the hosted-service query and the two echo calls of the developer
// tools. Each runs the two-attempt procedure without the version step and answers
// its starting value when both attempts fail.
#include "server/servercallcontext.h"

#include <optional>

// The server's clock as days since 1899-12-30; the computer's clock cut to whole
// seconds when the server cannot be reached.
double GetServerDateTime(TServerCallContext &context);
// The server's protocol version; nullopt when the server cannot be reached, so that an
// unreachable server is reported as a connection failure and never as another version.
std::optional<qint32> GetServerVersionNo(TServerCallContext &context);
QString CallGetApplicationExeDownloadLink(TServerCallContext &context);
QString CallGetApplicationTypeExeZipDownloadLink(TServerCallContext &context, const QString &strApplicationType);
bool CallServerIsOnTesmoraCloud(TServerCallContext &context);
QString CallServerTest3(TServerCallContext &context, const QString &strText);
QString CallServerTest4(TServerCallContext &context, const QString &strText);

// The computer's clock cut to whole seconds, as days since 1899-12-30.
double LocalDateTimeToSeconds();
