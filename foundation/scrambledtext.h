#pragma once
// Keyless reversible hexadecimal form of remembered passwords in Config.ini. It only keeps
// the password from being read at a glance; the file itself is kept at mode 0600.
//
// Short form, one group per UTF-16 code unit c: a hexadecimal digit r (0..E) followed by
// c × (r + 1) in three upper-case hexadecimal digits. Installations have always written this
// form, so it stays exactly as it is for every code unit it can hold.
// Long form, for code units whose product cannot fit three digits whatever r is (above
// U+0FFF): "G", the digit r, then c × (r + 1) in five hexadecimal digits. "G" is not a
// hexadecimal digit, so a reader that knows only the short form stops there and returns the
// characters before it, never a wrong character.
// Between U+0112 and U+0FFF, r is drawn only from the values that keep the product within
// three digits, so those texts stay in the short form too.
#include <QString>
#include <functional>

// Source of the random digit r: returns a value in 0..14. Tests inject a fixed sequence.
using TScrambleDigitSource = std::function<int()>;

QString ScrambleText(const QString &clearText, const TScrambleDigitSource &digits = {});
// Never raises: a damaged text yields the characters read before the damage. Lower-case
// hexadecimal digits are accepted; a short last group is read as far as it goes.
QString UnscrambleText(const QString &scrambledText);
