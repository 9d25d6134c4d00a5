#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/UmpireImpl.h"

using namespace XPlatform;
using PlatformTest::RecordedPortal;

namespace UmpireImplTest
{
// An umpire on a running portal for a confab that is never opened, the test playing the
// target.
struct Umpire : RecordedPortal
{
    explicit Umpire(bool bRun = true)
    {
        Sent();
        confab = new ConfabImpl;
        umpire = new UmpireImpl;
        umpire->Setup(confab, portal.Get());
        umpire->Open();
        matron->Pump();
        open = Next();
        if (bRun)
        {
            Answer("UmpireOpenAck", kResult_Running);
            matron->Pump();
        }
    }
    ~Umpire()
    {
        umpire->Kill();
        PumpUntil([&] {
            for (Handle<DataPageImpl> page = Next(); page; page = Next())
                if (page->GetFormCode() == HashName("UmpireKillReq"))
                    Answer("UmpireKillAck", kResult_Success);
            return umpire->IsEnded();
        });
        umpire.Reset();
        confab.Reset();
    }
    // A card for the player naming it in its "GamerName".
    void Card(uint64_t uCode, const char* pszName)
    {
        Handle<DataPageImpl> card = Page("FinderGamerElem");
        card->MustSetText("GamerName", pszName);
        umpire->SetScoreCard(uCode, card);
    }
    // The names on the cards of the next page sent, which must be the form.
    std::string Cards(const char* pszForm)
    {
        Handle<DataPageImpl> page = Next();
        if (!page || page->GetFormCode() != HashName(pszForm))
            return "<none>";
        return Names(*page, "ScoreCards", "GamerName");
    }
    Handle<ConfabImpl> confab;
    Handle<UmpireImpl> umpire;
    Handle<DataPageImpl> open;
};

TEST(UmpireImpl, CardsInOrderOfTheirCodes)
{
    Umpire u;
    ASSERT_TRUE(u.open);
    EXPECT_EQ(u.open->GetFormCode(), HashName("UmpireOpenReq"));
    EXPECT_EQ(u.umpire->GetResult(), kResult_Running);
    EXPECT_EQ(u.umpire->GetConfab().Get(), u.confab.Get());
    EXPECT_EQ(u.portal->GetChildCount(), 1u);
    EXPECT_TRUE(u.umpire->IsKindOf(kClassId_Umpire) && u.umpire->IsKindOf(kClassId_Method));

    // Enough players to split the tree's leaves, set out of order, one of
    // them twice.
    const uint64_t aCodes[] = {900, 5, 0xFFFFFFFFFFFFFFFFull, 70, 1, 300, 42, 8, 0x100000000ull, 2};
    for (const uint64_t uCode : aCodes)
        u.Card(uCode, std::to_string(uCode).c_str());
    u.Card(70, "seventy");
    EXPECT_EQ(u.umpire->GetScoreCardCount(), 10u);
    u.umpire->EnterPlay();
    EXPECT_EQ(u.Cards("UmpireEnterPlay"), "1;2;5;8;42;seventy;300;900;4294967296;18446744073709551615;");
    EXPECT_EQ(u.umpire->GetScoreCardCount(), 0u);

    u.umpire->LeavePlay();
    EXPECT_EQ(u.Cards("UmpireLeavePlay"), "") << "right after enter play";
    u.Card(3, "three");
    u.umpire->LeavePlay();
    EXPECT_EQ(u.Cards("UmpireLeavePlay"), "three;") << "only cards set since";
}

TEST(UmpireImpl, EnterPlayWithoutCards)
{
    Umpire u;
    u.umpire->EnterPlay();
    EXPECT_EQ(u.Cards("UmpireEnterPlay"), "");
}

// A kill before the open acknowledgement waits for it and sends no kill
// request; after a running open the kill request goes out.
TEST(UmpireImpl, KillBeforeAndAfterTheOpen)
{
    {
        Umpire u(false);
        u.umpire->Kill();
        u.matron->Pump();
        EXPECT_FALSE(u.Next()) << "nothing while the open is unanswered";
        EXPECT_FALSE(u.umpire->IsEnded());
        // The target has opened it meanwhile: now it is told of the kill.
        EXPECT_TRUE(u.Answer("UmpireOpenAck", kResult_Running));
        u.matron->Pump();
        Handle<DataPageImpl> kill = u.Next();
        ASSERT_TRUE(kill);
        EXPECT_EQ(kill->GetFormCode(), HashName("UmpireKillReq"));
        EXPECT_TRUE(u.Answer("UmpireKillAck", kResult_Success));
        u.matron->Pump();
        EXPECT_TRUE(u.umpire->IsEnded());
    }
    {
        Umpire u;
        u.umpire->Kill();
        u.matron->Pump();
        Handle<DataPageImpl> kill = u.Next();
        ASSERT_TRUE(kill);
        EXPECT_EQ(kill->GetFormCode(), HashName("UmpireKillReq"));
        EXPECT_TRUE(u.Answer("UmpireKillAck", kResult_Success));
        u.matron->Pump();
        EXPECT_TRUE(u.umpire->IsEnded());
    }
}

// Killed while the open is unanswered and never answered: it ends at the
// deadline without a kill request.
TEST(UmpireImpl, KillWithTheOpenUnanswered)
{
    PlatformTest::FakeClock clock;
    Umpire u(false);
    u.umpire->Kill();
    u.matron->Pump();
    clock.Advance(MethodImpl::kTickerMs + 1);
    u.PumpUntil([&] { return u.umpire->IsEnded(); });
    EXPECT_TRUE(u.umpire->IsEnded());
    EXPECT_FALSE(u.Next());
}

// A stop from the target ends the umpire with the stop's result, or the one
// it had for a success.
TEST(UmpireImpl, StopFromTheTarget)
{
    for (const Result uResult : {kResult_Success, kResult_Failure})
    {
        Umpire u;
        EXPECT_TRUE(u.Answer("UmpireStopRst", uResult));
        u.PumpUntil([&] { return u.umpire->IsEnded(); });
        EXPECT_FALSE(u.Next()) << "no kill request after a stop";
        EXPECT_EQ(u.umpire->GetResult(), uResult);
    }
}

// Through the local target: the open and kill are answered and each enter
// and leave play lands in the leaderboard file, in order.
TEST(UmpireImpl, LeaderboardThroughTheLocalTarget)
{
    TempDir dir;
    PlatformTest::ProjectPlatform p(false, true, PlatformTest::LocalScripts(dir.Path(), dir.Path()));
    ASSERT_TRUE(p.SignIn());
    Handle<ConfabImpl> confab(new ConfabImpl);
    Handle<UmpireImpl> umpire(new UmpireImpl);
    umpire->Setup(confab, p.portal.Get());
    umpire->Open();
    ASSERT_TRUE(p.PumpUntil([&] { return umpire->GetResult() != kResult_Pending; }));
    EXPECT_EQ(umpire->GetResult(), kResult_Running);
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        Handle<DataPageImpl> card = p.Page("FinderGamerElem");
        card->MustSetText("GamerName", iRound == 0 ? "Ten" : "Eleven");
        umpire->SetScoreCard(10 + iRound, card);
        if (iRound == 0)
            umpire->EnterPlay();
        else
            umpire->LeavePlay();
    }
    umpire->Kill();
    ASSERT_TRUE(p.PumpUntil([&] { return umpire->IsEnded(); }));
    EXPECT_EQ(umpire->GetResult(), kResult_Success);

    std::ifstream in(std::filesystem::path(dir.Path()) / OnlineLocal::kLeaderboardFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string seen;
    Handle<DataBuffImpl> stream(new DataBuffImpl(p.matron->GetDataDict().Get()));
    for (size_t uAt = 0; uAt + 4 <= bytes.size();)
    {
        const uint32_t uLength = bytes[uAt] | bytes[uAt + 1] << 8 | bytes[uAt + 2] << 16 | uint32_t(bytes[uAt + 3]) << 24;
        ASSERT_LE(uAt + 4 + uLength, bytes.size());
        stream->SetParts(bytes.data() + uAt + 4, bytes.data() + uAt + 4 + uLength, nullptr, nullptr);
        Handle<ObjectImpl> object;
        ASSERT_TRUE(stream->ReadObject(&object));
        const auto* pPage = static_cast<const DataPageImpl*>(object.Get());
        seen += std::string(pPage->GetFormCode() == HashName("UmpireEnterPlay") ? "enter:" : "leave:") +
                RecordedPortal::Names(*pPage, "ScoreCards", "GamerName");
        uAt += 4 + uLength;
    }
    EXPECT_EQ(seen, "enter:Ten;leave:Eleven;");
}

TEST(UmpireImpl, SetupWithoutPortal)
{
    RecordedPortal p;
    AssertCatcher asserts;
    Handle<UmpireImpl> lost(new UmpireImpl);
    lost->Setup({}, nullptr);
    EXPECT_TRUE(asserts.Saw("Portal != 0"));
    EXPECT_EQ(lost->GetMatron(), nullptr);
}
} // namespace UmpireImplTest
