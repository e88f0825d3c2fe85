#pragma once
// The protocol version check right after the server has been chosen. A server that cannot
// be reached is a connection failure (its box has been shown) and ends the program like a
// mismatch, but never offers an upgrade. On another version a client of the maker's hosted
// service fetches the updater; any other client is told to use the matching program.
#include <QString>

class TAppContext;

// True when the server answers 653; otherwise the program is asked to end and false.
bool CheckClientVersion(TAppContext &context);
// The box shown for another server version.
QString VersionMismatchText(int serverVersionNo);
