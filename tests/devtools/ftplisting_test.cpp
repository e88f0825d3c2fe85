// The name a double-click on a listing line enters: the name field of a Unix-style or
// DOS-style detailed line, blanks inside the name kept, nothing for lines that name
// nothing, and the line itself where it is only a name.
#include "devtools/ftplisting.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char *line;
    const char *name;
};

TEST(FtpListingLineName, ReadsTheNameFieldOfEachShapeOfLine)
{
    const TCase cases[] = {
        // Unix: owner and group, time or year, blanks and CR LF.
        {"drwxr-xr-x   2 user     group        4096 Jan  1 12:00 web\r\n", "web"},
        {"-rw-r--r--   1 user     group          14 Dec 14  2025 index page.html", "index page.html"},
        {"drwxr-xr-x   2 root     root         4096 Dec 14 15:09 新 文件夹", "新 文件夹"},
        // A name beginning with a blank keeps it: one blank separates date and name.
        {"drwxr-xr-x   2 root     root         4096 Dec 14 15:09  lead", " lead"},
        // A name that looks like a date is still the name.
        {"drwxr-xr-x   2 root     root         4096 Dec 14 15:09 Jan 1 2020", "Jan 1 2020"},
        // No group column; a link named without its target.
        {"lrwxrwxrwx 1 owner 7 Mar 3 09:15 current -> releases/7", "current"},
        // Permissions with an ACL mark, numeric owners.
        {"drwxrwxr-x+ 3 1000 1000 4096 sep 30 2024 shared", "shared"},
        // Month names the reader does not know: the rest after the eighth column.
        {"drwxr-xr-x 2 u g 4096 12月 14 15:09 名字", "名字"},
        // Lines naming nothing.
        {"total 24", ""},
        {"drwxr-xr-x 2 u g 4096 Jan 14 15:09", ""},
        {"", ""},
        {"   \r\n", ""},
        // DOS: folders and files, two- and four-digit years, 24-hour times.
        {"01-15-21  10:30AM       <DIR>          web", "web"},
        {"01-15-2021  10:30PM                 1234 file name.txt\r", "file name.txt"},
        {"12-31-99  23:59       <DIR>          新 文件夹", "新 文件夹"},
        // Only a name: taken whole.
        {"pages", "pages"},
        {"two words\r\n", "two words"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FtpListingLineName(QString::fromUtf8(c.line)), QString::fromUtf8(c.name));
    }
}

} // namespace
