// Lines of a folder listing as a hostile or broken server may send them, read for the name
// a double-click enters. Never a crash or a hang, and the name is always a piece of the
// line itself, never text from elsewhere.
//
// The listing form hands over the text of one block of its listing, and a block never holds
// a line or paragraph break (nor the frame marks of the text document): inputs holding one
// are no line the form can send, so they are skipped rather than read.
#include "devtools/ftplisting.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool HoldsBlockBreak(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (HoldsBlockBreak(line))
        return 0;
    const QString name = FtpListingLineName(line);
    if (!name.isEmpty() && !line.contains(name))
        std::abort();
    if (name.contains(u'\n'))
        std::abort();
    return 0;
}
