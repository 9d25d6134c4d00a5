// The flame fist on a real physics world and cave landscape: the rise and
// its stops, the carve cadence, the fire trails and the impulse the
// grammar may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Gadgets/FlameFistGadget.h"
#include "landscape/BaseLandscape.h"

namespace
{
class FlameFistGadgetTest : public StrikeFixture
{
protected:
    void StartFist(float fImpulse, bool bCave = true, uint32_t Limit = 1)
    {
        SetItemGadget(kEquip_FlameFist,
                      "        MeleeRadius = 2.0;\n        MeleeAvatarXOffset = 0.0;\n        MeleeAvatarYOffset = 1.0;\n"
                      "        LaunchDelay = 0.0;\n        ResetDelay = 0.0;\n        StaticAspects = \"<FlameFist>\";\n"
                      "        CollisionYOffset = 1.0;\n        CollisionAvatarRadius = 1.5;\n"
                      "        AdditionalToScaleForLandGouge = 0.5;\n        EnemyFireTrailDuration = 330;\n"
                      "        DeploymentLimit = " +
                          std::to_string(Limit) + ";\n        ImpulseY = " + std::to_string(fImpulse) + ";\n");
        MakeWorld(bCave);
        m_pStrike->m_ClassValues = {{"GrubScale", 1.0f}, {"CollisionBoxWidth", 2.0f}};
        m_fFloor = 300.0f;
        while (bCave && m_fFloor > 0.0f && !m_pWorld->IsSolid(200.0f, m_fFloor - 1.1f))
            m_fFloor -= 0.5f;
        MakeOwner(200.0f, m_fFloor);
        Start();
        EquipOwned(kEquip_FlameFist);
        m_pFist = Gadget<FlameFistGadget>(kGadget_FlameFist);
        ASSERT_NE(m_pFist, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pFist);
    }
    float OwnerY() const
    {
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(m_Owner, &x, &y);
        return y;
    }
    // Frames until the rise ends (at most n); the frames it took.
    int Rise(int n = 200)
    {
        Fire(m_pFist);
        int i = 0;
        for (Frame(1, true); i < n && m_pFist->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
            Frame(1, false);
        return i;
    }

    FlameFistGadget* m_pFist = nullptr;
    float m_fFloor = 0.0f;
};
} // namespace

TEST_F(FlameFistGadgetTest, AnObjectAboveOrTheWaterEndsTheRise)
{
    m_pStrike->m_bCutLand = false;
    StartFist(2.0f, false);
    const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 200.0f, m_fFloor + 20.0f, 1.0f, 0.0f);
    const int Frames = Rise();
    EXPECT_LT(Frames, 15);
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    EXPECT_LE(OwnerY(), m_fFloor + 20.0f);
    EXPECT_EQ(m_pFist->GetFlameFistData().m_SavedVelocity[1], 0.0f);
    m_pWorld->DestroyBody(Object);
    Restart();

    // Below the water the punch ends on its first rising step.
    StartFist(2.0f, false);
    m_pStrike->m_WaterLevel = m_fFloor + 100.0f;
    EXPECT_EQ(Rise(), 1);
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
}

TEST_F(FlameFistGadgetTest, TheImpulseIsReadBackAndACarveFallsDueEveryHalfUnit)
{
    for (float fSpeed : {1.0f, 0.25f})
    {
        SCOPED_TRACE(fSpeed);
        m_pStrike->m_bCutLand = false;
        StartFist(fSpeed, false);
        Fire(m_pFist);
        Frame(1, true);
        float vx = 7.0f, vy = 7.0f;
        StrikeWorld::GetVelocity(m_Owner, &vx, &vy);
        EXPECT_EQ(vx, 0.0f);
        EXPECT_FLOAT_EQ(vy, fSpeed);
        for (int i = 0; i < 8; ++i)
            Frame(1, false);
        // One unit a step carves each step; a quarter, every other step.
        EXPECT_EQ(m_pStrike->m_Craters.size(), fSpeed == 1.0f ? 8u : 4u);
        ASSERT_FALSE(m_pStrike->m_Craters.empty());
        EXPECT_FLOAT_EQ(m_pStrike->m_Craters[0].r, 3.0f);
        Restart();
    }
}

TEST_F(FlameFistGadgetTest, EachStruckGrubGetsOneTrailFiveAtMostAndTheyStopTogether)
{
    m_pStrike->m_bCutLand = false;
    StartFist(1.0f, false, 2);
    std::vector<StrikeAvatar> Grubs;
    for (int i = 0; i < 6; ++i)
        Grubs.push_back(m_pWorld->AddBody("<Grub>", 200.0f, m_fFloor + 4.0f + 3.0f * float(i), 0.4f, 0.0f));
    Fire(m_pFist);
    Frame(1, true);
    size_t MostLive = 0;
    for (int i = 0; i < 30 && m_pFist->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
    {
        Frame(1, false);
        MostLive = std::max<size_t>(MostLive, m_pFist->GetLiveTrails());
    }
    for (const StrikeAvatar& g : Grubs)
        EXPECT_EQ(DeliveriesTo(g), 1u);
    size_t Blasts = 0;
    for (const std::string& e : m_pStrike->m_Effects)
        Blasts += e == "FlameFistExplosionFX" ? 1 : 0;
    EXPECT_EQ(Blasts, 6u);
    EXPECT_EQ(m_pStrike->m_Started.size(), 5u);
    EXPECT_EQ(m_pFist->GetFlameFistData().m_TrailCount, 5u);
    EXPECT_GE(MostLive, 1u);
    for (int i = 0; i < 12; ++i)
        Frame(1, true);
    EXPECT_EQ(m_pFist->GetLiveTrails(), 0u);
    std::vector<int32_t> Stopped = m_pStrike->m_Stopped;
    std::sort(Stopped.begin(), Stopped.end());
    EXPECT_EQ(Stopped, m_pStrike->m_Started);
    // The trail ids stay out of the snapshot: 40 bytes ahead of the melee block.
    EXPECT_EQ(m_pFist->GetDataSize() - m_pFist->BaseGadget::GetDataSize(), 40u + MeleeGadget::kMeleeDataSize);
}

TEST_F(FlameFistGadgetTest, TheRiseStopsUnderTheTopCavernBorderAndUnderLand)
{
    // The top border: the grub ends half its height plus the border's
    // below the border's centre.
    m_pStrike->m_bCutLand = false;
    StartFist(2.0f, false);
    const float fBorderY = m_fFloor + 12.0f;
    m_pWorld->AddBody("<CavernBorderT>", 200.0f, fBorderY, 2.0f, 0.0f);
    Rise();
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    EXPECT_FLOAT_EQ(OwnerY(), fBorderY - (1.0f + 2.0f));
    Restart();

    // Indestructible land above (element bit 1 on the ceiling's spans):
    // the grub is moved down by half its height from where its ceiling
    // sensor met the land. The rise per step stays below the sensor's
    // radius, so the sensor meets the land before its centre does and the
    // contact's normal points up into the ceiling.
    m_pStrike->m_bCutLand = false;
    StartFist(1.0f, true);
    float fCeiling = m_fFloor + 2.0f;
    while (fCeiling < 380.0f && !m_pWorld->IsSolid(200.0f, fCeiling))
        fCeiling += 0.5f;
    ASSERT_LT(fCeiling, 380.0f);
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    ASSERT_NE(pLand, nullptr);
    for (int32_t c = 380; c <= 420; ++c)
        pLand->SetElementRange(c, 0, 100, true);
    ASSERT_TRUE(StrikeWorld::TestElementAt(200.0f, fCeiling + 0.5f));
    Fire(m_pFist);
    Frame(1, true);
    float fBefore = OwnerY();
    for (int i = 0; i < 400 && m_pFist->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
    {
        fBefore = OwnerY();
        Frame(1, false);
    }
    EXPECT_EQ(m_pFist->GetState(), MeleeGadget::kMeleeState_Finishing);
    // Stopped where the sensor met the land, half the grub's height down.
    EXPECT_NEAR(OwnerY(), fBefore - 1.0f, 0.05f);
    EXPECT_LT(OwnerY(), fCeiling + 1.0f);
}

TEST_F(FlameFistGadgetTest, AGrammarRuleChangesTheImpulse)
{
    m_pStrike->m_bCutLand = false;
    StartFist(2.0f, false);
    // The story engine with one rule: the punch's x impulse becomes 3.
    StoryMemPool Pool;
    StoryLexicon Lex{Pool};
    StoryArchive Archive;
    StoryGrammar Grammar;
    const char* pszWords = "Payload FlameFistRound FlameFist-Impulse-x FlameFist-Impulse-y";
    const char* pszGrammar = "FlameFistRound FlameFist-Impulse-x A? |-> FlameFist-Impulse-x ADD A? 3 ;";
    Archive.SetLexicon(&Lex);
    Grammar.SetLexicon(&Lex);
    ASSERT_EQ(Grammar.CompileText(pszWords, std::strlen(pszWords), pszGrammar, std::strlen(pszGrammar)), S_OK);
    {
        // Equipped again under the story engine, so the punch's stories
        // are the engine's own.
        StoryHelper Helper(Archive, Grammar);
        m_pMan->Deselect();
        EquipOwned(kEquip_FlameFist);
        Fire(m_pFist);
        Frame(1, true);
        float vx = 0.0f, vy = 0.0f;
        StrikeWorld::GetVelocity(m_Owner, &vx, &vy);
        EXPECT_FLOAT_EQ(vx, 3.0f);
        EXPECT_FLOAT_EQ(vy, 2.0f);
        m_pMan->Deselect();
    }
}
