#pragma once
// Reading one line of a detailed FTP folder listing, for entering the folder a user points
// at. Servers answer LIST in one of two shapes that matter in practice:
//   Unix:  "drwxr-xr-x   2 owner  group   4096 Jan  1 12:00 name with blanks"
//          (group sometimes missing; "-> target" after the name of a link;
//           a "total 8" line first)
//   DOS:   "01-15-21  10:30AM       <DIR>          name with blanks"
//          "01-15-21  10:30AM                 1234 file.txt"
// The name is the rest of the line after the date fields, blanks inside it kept. A line
// in neither shape is taken as a bare name (the answer of a name-only listing). Knows
// nothing of widgets or connections, so it can be fed any bytes.
#include <QString>

// The name field of the line, without the line break; empty for a line that names
// nothing (an empty line, a "total" line, a detailed line that ends at its date).
QString FtpListingLineName(const QString &line);
