/*
 * Checks that signals call their connected slots in the order of connection, and that signal and
 * receiver keep matching records of each other. Destroying either side, copying a receiver or
 * disconnecting inside a slot must leave both records in step. Receivers append their letter and
 * the value to g_strCalls, which each test clears before it starts.
 */
#include "xbase/sigslot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::string g_strCalls;

struct Receiver : sigslot::has_slots<>
{
    explicit Receiver(char c) : m_c(c) {}
    void OnValue(int n) { g_strCalls += std::string(1, m_c) + std::to_string(n); }
    void OnPing() { g_strCalls += m_c; }
    char m_c;
};

// Disconnects itself from the signal the first time it is called.
struct OneShot : sigslot::has_slots<>
{
    // Removes the very connection that Emit is calling at that moment, so the signal's walk over
    // its connections must survive the removal.
    void OnValue(int) { ++m_nCalls; DisconnectAllSenders(); }
    int m_nCalls = 0;
};
} // namespace

TEST(SigslotTest, EmitCallsConnectionsInOrder)
{
    g_strCalls.clear();
    sigslot::signal1<int> signal;
    signal.Emit(1); // nobody connected
    EXPECT_EQ(g_strCalls, "");

    Receiver a('a'), b('b');
    signal.Connect(&a, &Receiver::OnValue);
    signal.Connect(&b, &Receiver::OnValue);
    signal.Connect(&a, &Receiver::OnValue); // twice: called twice
    signal.Emit(5);
    EXPECT_EQ(g_strCalls, "a5b5a5");

    sigslot::signal0<> ping;
    ping.Connect(&b, &Receiver::OnPing);
    g_strCalls.clear();
    ping.Emit();
    EXPECT_EQ(g_strCalls, "b");
}

TEST(SigslotTest, DestroyingEitherSideBreaksConnections)
{
    g_strCalls.clear();
    sigslot::signal1<int> signal;
    Receiver kept('k');
    signal.Connect(&kept, &Receiver::OnValue);
    {
        Receiver gone('g');
        signal.Connect(&gone, &Receiver::OnValue);
        EXPECT_EQ(signal.GetConnectionCount(), 2u);
    }
    EXPECT_EQ(signal.GetConnectionCount(), 1u);
    signal.Emit(1);
    EXPECT_EQ(g_strCalls, "k1");

    auto pSignal = std::make_unique<sigslot::signal1<int>>();
    pSignal->Connect(&kept, &Receiver::OnValue);
    EXPECT_EQ(kept.GetSenderCount(), 2u);
    EXPECT_TRUE(kept.IsConnectedTo(pSignal.get()));
    // The dying signal has to take itself out of the receiver's record, or kept would go on
    // listing a sender that no longer exists.
    pSignal.reset();
    EXPECT_EQ(kept.GetSenderCount(), 1u);
    EXPECT_TRUE(kept.IsConnectedTo(&signal));
}

TEST(SigslotTest, SlotMayDisconnectDuringEmit)
{
    g_strCalls.clear();
    sigslot::signal1<int> signal;
    OneShot once;
    Receiver after('z');
    signal.Connect(&once, &OneShot::OnValue);
    signal.Connect(&after, &Receiver::OnValue);
    // The first slot drops out during this call, yet the second one still gets the 1. The next
    // Emit reaches just the second, which gives "z1z2".
    signal.Emit(1);
    signal.Emit(2);
    EXPECT_EQ(once.m_nCalls, 1);
    EXPECT_EQ(g_strCalls, "z1z2");
}

TEST(SigslotTest, CopiedReceiverGetsTheSameConnections)
{
    g_strCalls.clear();
    sigslot::signal1<int> signal;
    Receiver a('a');
    signal.Connect(&a, &Receiver::OnValue);
    // Copying the receiver also connects the copy to the signal. It takes over the letter 'a' as
    // well, so the letter is changed to tell the two calls apart.
    Receiver copy(a);
    copy.m_c = 'c';
    signal.Emit(3);
    EXPECT_EQ(g_strCalls, "a3c3");
    signal.DisconnectAll();
    EXPECT_EQ(a.GetSenderCount(), 0u);
    EXPECT_EQ(copy.GetSenderCount(), 0u);
}
