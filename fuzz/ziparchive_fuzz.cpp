// Extracts arbitrary bytes as an updater archive into a fresh folder. Bad bytes may
// only be refused; whatever is written must stay inside the folder.
#include "platform/errors.h"
#include "shell/startup/ziparchive.cpp"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 0;
    const QString archive = scratch.filePath(QStringLiteral("in.zip"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const QString folder = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    QStringList written;
    QString error;
    try {
        if (!ExtractZipToFolder(archive, folder, &written, error) && error.isEmpty())
            std::abort(); // a refusal always says why
    } catch (const EAppError &) {
        return 0;
    }
    const QStringList top = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (top != QStringList{QStringLiteral("in.zip"), QStringLiteral("out")})
        std::abort();
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot))
        if (!fi.isFile() || fi.isSymLink())
            std::abort();
    return 0;
}
