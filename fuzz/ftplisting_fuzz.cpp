// Lines of a folder listing as a hostile or broken server may send them, read for the name
// a double-click enters. Never a crash or a hang, and the name is always a piece of the
// line itself, never text from elsewhere.
#include "devtools/ftplisting.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = FtpListingLineName(line);
    if (!name.isEmpty() && !line.contains(name))
        std::abort();
    if (name.contains(u'\n'))
        std::abort();
    return 0;
}
