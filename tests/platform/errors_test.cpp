/*
 * Checks that the error types keep a message and where it happened: a decode error's byte offset
 * also appears as "at byte N" in its detail, and the internal-error macro records its source file.
 */
#include "platform/errors.h"
#include "platform/limits.h"

#include <gtest/gtest.h>

TEST(Errors, CarryMessageDetailAndPlace)
{
    const EDecodeError decode(QStringLiteral("bad packet"), 17);
    EXPECT_EQ(decode.message(), QStringLiteral("bad packet"));
    EXPECT_EQ(decode.offset(), 17);
    EXPECT_EQ(decode.detail(), QStringLiteral("at byte 17"));

    const EFilterError filter(QStringLiteral("unexpected end"), 5);
    EXPECT_EQ(filter.position(), 5);

    try {
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("broken"));
    } catch (const EAppError &e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("errors_test.cpp")));
    }
}
