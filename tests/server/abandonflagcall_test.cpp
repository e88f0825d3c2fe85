// The call that gives up (or takes on again) an audited order's open quantity answers how
// many orders it changed. A count can equal the network-error number of the hint table, so
// the caller must learn from the call itself whether the server answered at all.
#include "server/ordercalls.h"
#include "tests/server/callrig.h"

#include <gtest/gtest.h>

TEST(AbandonFlagCall, AnAnswerIsHandedOverEvenWhenItEqualsTheNetworkErrorNumber)
{
    for (const qint32 answer : {0, TCallRig::NetErr, 3}) {
        SCOPED_TRACE(answer);
        TCallRig rig;
        rig.methods.resultNo = answer;
        qint32 changed = -99;
        EXPECT_TRUE(TryCallInterfaceUpdateQuantityAbandonFinishFlag(rig.context, 20, 2406200001, true, changed));
        EXPECT_EQ(changed, answer);
        EXPECT_TRUE(rig.ui.boxes.empty());
        EXPECT_EQ(rig.methods.lastMethod, QStringLiteral("InterfaceUpdateQuantityAbandonFinishFlag"));
    }
}

// No answer: false, the count untouched, the connection box shown once; the plain wrapper
// gives the network-error number for the same failure, which reads like "one order changed".
TEST(AbandonFlagCall, NoAnswerIsToldApartFromACount)
{
    TCallRig rig;
    rig.ServerDown();
    qint32 changed = -99;
    EXPECT_FALSE(TryCallInterfaceUpdateQuantityAbandonFinishFlag(rig.context, 20, 2406200001, false, changed));
    EXPECT_EQ(changed, -99);
    EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});

    TCallRig answering;
    answering.methods.resultNo = TCallRig::NetErr;
    EXPECT_EQ(CallInterfaceUpdateQuantityAbandonFinishFlag(rig.context, 20, 2406200001, false),
              CallInterfaceUpdateQuantityAbandonFinishFlag(answering.context, 20, 2406200001, false));
}

// An answer of another protocol version is not a count either.
TEST(AbandonFlagCall, AnotherVersionIsNoAnswer)
{
    TCallRig rig;
    rig.methods.versionNo = 654;
    rig.methods.resultNo = 2;
    qint32 changed = -99;
    EXPECT_FALSE(TryCallInterfaceUpdateQuantityAbandonFinishFlag(rig.context, 20, 2406200001, true, changed));
    EXPECT_EQ(changed, -99);
}
