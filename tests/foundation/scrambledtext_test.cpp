#include "foundation/scrambledtext.h"

#include <gtest/gtest.h>

namespace {

// Digits drawn in turn from a fixed list.
TScrambleDigitSource digits(std::vector<int> sequence)
{
    auto state = std::make_shared<std::pair<std::vector<int>, size_t>>(std::move(sequence), 0);
    return [state] {
        const int d = state->first[state->second % state->first.size()];
        ++state->second;
        return d;
    };
}

TEST(ScrambledText, ShortFormIsExact)
{
    EXPECT_EQ(ScrambleText(QString(), digits({0})), QString());
    EXPECT_EQ(ScrambleText(QStringLiteral("A"), digits({0})), QStringLiteral("0041"));
    EXPECT_EQ(ScrambleText(QStringLiteral("A"), digits({2})), QStringLiteral("20C3"));
    EXPECT_EQ(ScrambleText(QStringLiteral("Az"), digits({14, 1})), QStringLiteral("E3CF10F4"));
    EXPECT_EQ(ScrambleText(QString(QChar(0x111)), digits({14})), QStringLiteral("EFFF"));
}

TEST(ScrambledText, ReadingTable)
{
    const struct {
        const char *scrambled;
        QString clear;
    } cases[] = {
        {"0041", QStringLiteral("A")},
        {"20C3", QStringLiteral("A")},
        {"20c3", QStringLiteral("A")},   // lower-case digits are accepted
        {"0041zz", QStringLiteral("A")}, // damage after a whole group
        {"2", QString()},                // a lone digit
        {"20C", QString(QChar(4))},      // a short last group is read as far as it goes
        {"X041", QString()},             // not a digit
        {"00410", QStringLiteral("A")},  // a digit with nothing after it
        {"G", QString()},                // a long-form mark with nothing after it
        {"G00041", QStringLiteral("")},  // a long group cut short is damage
        {"G000041", QStringLiteral("A")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scrambled);
        EXPECT_EQ(UnscrambleText(QString::fromLatin1(c.scrambled)), c.clear);
    }
}

TEST(ScrambledText, EveryDigitRoundTripsUpToU0111InTheShortForm)
{
    QString text;
    for (char16_t c = 0; c <= 0x111; ++c)
        text += QChar(c);
    for (int r = 0; r < 15; ++r) {
        SCOPED_TRACE(r);
        const QString scrambled = ScrambleText(text, digits({r}));
        EXPECT_EQ(scrambled.size(), text.size() * 4);
        EXPECT_EQ(UnscrambleText(scrambled), text);
    }
}

TEST(ScrambledText, EveryCodeUnitRoundTripsWithEveryDigit)
{
    QString all;
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        all += QChar(char16_t(c));
    for (int r = 0; r < 15; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(UnscrambleText(ScrambleText(all, digits({r}))), all);
    }
    // The random default too, with Chinese text and a character outside the BMP.
    const QString password = QStringLiteral("密码Pass😀");
    EXPECT_EQ(UnscrambleText(ScrambleText(password)), password);
}

TEST(ScrambledText, UpToU0FFFStaysInTheShortForm)
{
    // Readers that know only the short form read these correctly too.
    const QString text = QStringLiteral("éกǅЖ") + QChar(0x0FFF);
    for (int r = 0; r < 15; ++r) {
        const QString scrambled = ScrambleText(text, digits({r}));
        EXPECT_EQ(scrambled.size(), text.size() * 4);
        EXPECT_FALSE(scrambled.contains(QLatin1Char('G')));
    }
}

// What a reader of the short form alone does with a long group: stop before it.
QString shortFormOnlyReader(const QString &s)
{
    QString out;
    QStringView rest(s);
    while (!rest.isEmpty()) {
        bool ok = false;
        const int a = rest.left(1).toString().toInt(&ok, 16);
        if (!ok)
            break;
        rest = rest.mid(1);
        const int b = rest.left(3).toString().toInt(&ok, 16);
        if (!ok)
            break;
        rest = rest.mid(qMin<qsizetype>(3, rest.size()));
        out += QChar(char16_t(b / (a + 1)));
    }
    return out;
}

TEST(ScrambledText, OldReadersStopAtALongGroupInsteadOfMisreading)
{
    const QString text = QStringLiteral("ab中c");
    for (int r = 0; r < 15; ++r) {
        SCOPED_TRACE(r);
        const QString scrambled = ScrambleText(text, digits({r}));
        EXPECT_EQ(shortFormOnlyReader(scrambled), QStringLiteral("ab"));
        EXPECT_EQ(UnscrambleText(scrambled), text);
    }
}

TEST(ScrambledText, SameTextScramblesDifferentlyOverTime)
{
    const QString text = QStringLiteral("secret-password");
    bool differed = false;
    for (int i = 0; i < 8 && !differed; ++i)
        differed = ScrambleText(text) != ScrambleText(text);
    EXPECT_TRUE(differed);
}

} // namespace
