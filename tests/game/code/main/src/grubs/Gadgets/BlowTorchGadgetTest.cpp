// The blow torch on a real physics world: the head's run and return, the
// crater scales, the four stops, the strike cooldown, the sixteen-slot
// table and the story sieve read through a real story reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BlowTorchGadget.h"
#include "support/AssertCatcher.h"

namespace
{
struct TorchSetup
{
    float fWidth = 2.0f;
    float fHeight = 3.0f;
    float fWalkSpeed = 30.30303f; // one unit a frame
    float fAhead = 1.0f;
    float fMaxDistance = 1000.0f;
    float fMultiplier = 1.0f;
};

class BlowTorchGadgetTest : public StrikeFixture
{
protected:
    void StartTorch(const TorchSetup& s = TorchSetup())
    {
        SetItemGadget(kEquip_BlowTorch,
                      "        MeleeRadius = 1.0;\n        MeleeAvatarOffset = 3.0;\n        LaunchDelay = 0.0;\n"
                      "        ResetDelay = 0.0;\n        StaticAspects = \"<MeleeAvatar>\";\n        DeploymentLimit = 3;\n"
                      "        MaxTorchDistance = " +
                          std::to_string(s.fMaxDistance) +
                          ";\n        ScaleFactorAheadOfGrub = " + std::to_string(s.fAhead) +
                          ";\n        SteepAngleGougeScale = 0.5;\n        ShallowAngleGougeScale = 0.75;\n"
                          "        HorizontalGougeScale = 1.25;\n"
                          "        AimAngleHelper =\n        {\n            Style = \"Click\";\n"
                          "            LoopStyle = \"None\";\n            Speed = 3.0;\n            UseFacing = true;\n"
                          "            ShowReticle = false;\n            Wedges = { W = { Dir = \"MinToMax\"; Min = -180.0; "
                          "Max = 180.0; Anim = \"Aim\"; } }\n        }\n");
        m_pStrike->m_bCutLand = false;
        m_pStrike->m_ClassValues = {{"GrubScale", 1.0f},
                                    {"CollisionBoxWidth", s.fWidth},
                                    {"CollisionBoxHeight", s.fHeight},
                                    {"WalkSpeed", s.fWalkSpeed},
                                    {"BlowtorchDurationMultiplier", s.fMultiplier}};
        MakeWorld();
        MakeOwner(m_fX, m_fY);
        Start();
        EquipOwned(kEquip_BlowTorch);
        m_pTorch = Gadget<BlowTorchGadget>(kGadget_BlowTorch);
        ASSERT_NE(m_pTorch, nullptr);
        ASSERT_EQ(m_pMan->GetCurrentGadget(), m_pTorch);
    }
    void Aim(float fDegrees) { m_pTorch->GetAimAngleHelper()->SetAimAngle(1, fDegrees); }
    // The owner held at its place (the test walks it), one step, and the
    // task tree's logical update of the torch.
    void TorchFrame(float fStepX = 0.0f)
    {
        m_fX += fStepX;
        StrikeWorld::Place(m_Owner, m_fX, m_fY);
        StrikeWorld::SetVelocity(m_Owner, 0.0f, 0.0f);
        Frame(1, true);
        m_pTorch->LogicalUpdate(0);
    }
    void Light()
    {
        Fire(m_pTorch);
        TorchFrame();
        ASSERT_EQ(m_pTorch->GetState(), MeleeGadget::kMeleeState_Launching);
    }
    // Frames (walking fStepX each) until the torch stops; at most n.
    int BurnUntilStopped(float fStepX, int n = 400)
    {
        int i = 0;
        while (i < n && m_pTorch->GetState() == MeleeGadget::kMeleeState_Launching)
        {
            TorchFrame(fStepX);
            ++i;
        }
        return i;
    }
    size_t Sounds(const std::string& Name) const
    {
        size_t n = 0;
        for (const std::string& s : m_pStrike->m_Sounds)
            n += s == Name ? 1 : 0;
        return n;
    }

    BlowTorchGadget* m_pTorch = nullptr;
    float m_fX = 200.0f, m_fY = 200.0f;
};

// A story system with the torch's filter word and one rule that asks the
// sieve for "Damage": the key from the target's team and slot, a cap of 30
// and 12 asked each time.
class TorchStories
{
public:
    TorchStories()
    {
        const char* pszWords = "Payload BlowTorchRound Target-Team Target-Slot Damage BlowTorchFilter";
        const char* pszGrammar =
            "BlowTorchRound Target-Team A? Target-Slot B? |-> Damage FILTER-5 BlowTorchFilter A? B? 30 12 ;";
        archive.SetLexicon(&lex);
        grammar.SetLexicon(&lex);
        EXPECT_EQ(grammar.CompileText(pszWords, std::strlen(pszWords), pszGrammar, std::strlen(pszGrammar)), S_OK);
        helper = std::make_unique<StoryHelper>(archive, grammar);
    }
    ~TorchStories() { helper.reset(); }
    float Damage(int Team, int Slot)
    {
        const std::string Words = "Payload BlowTorchRound Target-Team " + std::to_string(Team) + " Target-Slot " +
                                  std::to_string(Slot);
        const StoryId Story = helper->AddWords(~0u, Words.c_str());
        float f = -1.0f;
        const HRESULT hr = helper->QueryNumber(Story, nullptr, "Damage", f);
        helper->Release(Story);
        return XSUCCEEDED(hr) ? f : -1.0f;
    }

    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
    StoryGrammar grammar;
    std::unique_ptr<StoryHelper> helper;
};
} // namespace

// The gadget manager makes its torch before any item is set up: there is no
// item to read aspects from yet, and nothing is reported.
TEST_F(BlowTorchGadgetTest, ATorchMadeBeforeAnyItemReportsNothing)
{
    StartTorch();
    auto* pFresh = static_cast<BlowTorchGadget*>(BlowTorchGadget::c_class.GetCreateFunction()());
    pFresh->AddRef();
    {
        AssertCatcher Reports;
        pFresh->Initialise();
        EXPECT_EQ(Reports.Reports(), std::vector<std::string>());
    }
    pFresh->Shutdown();
    pFresh->Release();
}

TEST_F(BlowTorchGadgetTest, TheHeadRunsAheadAlongTheAimAndMeltsWhileWithinReach)
{
    TorchSetup s;
    s.fWidth = 4.0f; // reach k × w = 4
    StartTorch(s);
    Aim(90.0f);
    Light();
    const float fStep = s.fAhead * s.fWalkSpeed * 0.033f;
    const float R = std::sqrt(s.fWidth * s.fWidth + s.fHeight * s.fHeight);
    std::vector<float> Heads;
    for (int i = 0; i < 4; ++i)
    {
        const size_t Before = m_pStrike->m_Craters.size();
        TorchFrame(0.5f);
        const BlowTorchGadget::TorchData& d = m_pTorch->GetTorchData();
        Heads.push_back(d.m_TorchHead[0]);
        EXPECT_FLOAT_EQ(d.m_TorchHead[1], m_fY);
        // Each frame within reach melts one crater at the head, lifted so
        // its bottom meets the grub's feet.
        ASSERT_EQ(m_pStrike->m_Craters.size(), Before + 1) << i;
        const RecordingStrikeHooks::Crater& c = m_pStrike->m_Craters.back();
        EXPECT_FLOAT_EQ(c.x, d.m_TorchHead[0]);
        EXPECT_FLOAT_EQ(c.r, R * 1.25f);
        EXPECT_FLOAT_EQ(c.y, m_fY + R * 1.25f - s.fHeight);
    }
    // The head starts at the grub and then steps k × WalkSpeed × 0.033.
    EXPECT_FLOAT_EQ(Heads[0], 200.5f + fStep);
    for (size_t i = 1; i < Heads.size(); ++i)
        EXPECT_NEAR(Heads[i] - Heads[i - 1], fStep, 1e-4f);
}

TEST_F(BlowTorchGadgetTest, AHeldBackHeadReturnsToTheGrubFifteenFramesAfterMeltingBegins)
{
    TorchSetup s;
    s.fWidth = 0.05f; // the head is always out of reach
    StartTorch(s);
    Aim(90.0f);
    // A target at the sensor as the torch is lit starts the melt on the
    // first burning frame.
    const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", m_fX + 3.0f, m_fY, 0.5f, 0.0f);
    Light();
    TorchFrame(0.3f);
    m_pWorld->DestroyBody(Target);
    const float fStart = m_fX;
    EXPECT_EQ(m_pTorch->GetTorchData().m_HeadReturnTimer, 14u);
    for (int i = 0; i < 13; ++i)
    {
        TorchFrame(0.3f);
        EXPECT_FLOAT_EQ(m_pTorch->GetTorchData().m_TorchHead[0], fStart) << i;
    }
    TorchFrame(0.3f);
    EXPECT_EQ(m_pTorch->GetTorchData().m_HeadReturnTimer, 0u);
    EXPECT_FLOAT_EQ(m_pTorch->GetTorchData().m_TorchHead[0], m_fX);
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
}

TEST_F(BlowTorchGadgetTest, TheCraterScaleFollowsTheExactAngle)
{
    StartTorch();
    struct Case
    {
        float fAngle;
        float fScale;
    };
    const Case Cases[] = {{45.0f, 0.5f},    {-45.0f, 0.5f},    {135.0f, 0.5f},   {-135.0f, 0.5f},
                          {67.5f, 0.75f},   {-67.5f, 0.75f},   {112.5f, 0.75f},  {-112.5f, 0.75f},
                          {44.9f, 1.25f},   {90.0f, 1.25f},    {0.0f, 1.25f}};
    Aim(Cases[0].fAngle);
    Light();
    const float R = std::sqrt(2.0f * 2.0f + 3.0f * 3.0f);
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.fAngle);
        // A grub standing still restarts the head from itself at the aim.
        Aim(c.fAngle);
        const size_t Before = m_pStrike->m_Craters.size();
        TorchFrame();
        EXPECT_FLOAT_EQ(m_pTorch->GetTorchData().m_TorchAngle, BlowTorchGadget::kUnsetAngle);
        ASSERT_EQ(m_pStrike->m_Craters.size(), Before + 1);
        EXPECT_FLOAT_EQ(m_pStrike->m_Craters.back().r, R * c.fScale);
    }
}

TEST_F(BlowTorchGadgetTest, TheTorchStopsOnTimeStillnessDistanceASecondPressOrAnInterruptedTurn)
{
    struct Case
    {
        const char* pszName;
        float fStep;
        float fMaxDistance;
        float fMultiplier;
        int nPressAt; // -1: no second press
        bool bInterrupt;
        int nFrames;
    };
    const Case Cases[] = {
        // 7000 ms: the 213th burning frame empties the time, the next stops.
        {"burn time", 0.5f, 1.0e6f, 1.0f, -1, false, 214},
        // 5000 ms still: counted from the first still frame; 152 frames
        // later it is 0 and the next frame stops.
        {"standing still", 0.0f, 1.0e6f, 1.0f, -1, false, 154},
        // Half a unit a frame against 3 × 2 units: twelve frames, then stop.
        {"distance", 0.5f, 3.0f, 2.0f, -1, false, 13},
        {"second press", 0.5f, 1.0e6f, 1.0f, 5, false, 5},
        {"interrupted", 0.5f, 1.0e6f, 1.0f, -1, true, 1},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.pszName);
        TorchSetup s;
        s.fMaxDistance = c.fMaxDistance;
        s.fMultiplier = c.fMultiplier;
        StartTorch(s);
        Aim(90.0f);
        Light();
        m_pStrike->m_bInterrupted = c.bInterrupt;
        int n = 0;
        while (n < 400 && m_pTorch->GetState() == MeleeGadget::kMeleeState_Launching)
        {
            if (n + 1 == c.nPressAt)
                Fire(m_pTorch);
            TorchFrame(c.fStep);
            ++n;
        }
        EXPECT_EQ(n, c.nFrames);
        // Deployments are left, so the torch resets for another go.
        EXPECT_EQ(m_pTorch->GetState(), MeleeGadget::kMeleeState_Resetting);
        m_pStrike->m_bInterrupted = false;
        m_fX = 200.0f;
        Restart();
    }
}

TEST_F(BlowTorchGadgetTest, ATargetIsStruckEveryTenUpdatesAndIndestructibleLandStillStrikes)
{
    StartTorch();
    m_pStrike->m_bIndestructible = true;
    Aim(90.0f);
    const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", m_fX + 3.0f, m_fY, 0.5f, 0.0f);
    Light();
    std::vector<int> StruckAt;
    for (int i = 1; i <= 30; ++i)
    {
        const size_t Before = DeliveriesTo(Target);
        TorchFrame();
        if (DeliveriesTo(Target) > Before)
            StruckAt.push_back(i);
    }
    EXPECT_EQ(StruckAt, (std::vector<int>{1, 11, 21}));
    EXPECT_TRUE(m_pStrike->m_Craters.empty());
    ASSERT_FALSE(m_pWorld->m_Deliveries.empty());
    EXPECT_NE(m_pWorld->m_Deliveries.back().m_Words.find("BlowTorchRound"), std::string::npos);
    EXPECT_FLOAT_EQ(m_pWorld->m_Deliveries.back().m_Values["Push-Delta-x"], 1.0f);
}

TEST_F(BlowTorchGadgetTest, SixteenTargetsAreTrackedAndASeventeenthIsNotStruck)
{
    StartTorch();
    Aim(90.0f);
    std::vector<StrikeAvatar> Targets;
    for (int i = 0; i < 17; ++i)
        Targets.push_back(m_pWorld->AddBody("<Grub>", m_fX + 3.0f, m_fY + 0.01f * float(i), 0.5f, 0.0f));
    Light();
    TorchFrame();
    size_t Struck = 0;
    for (const StrikeAvatar& t : Targets)
        Struck += DeliveriesTo(t);
    EXPECT_EQ(Struck, 16u);
    // A destroyed target's slot is free for the one left out.
    m_pWorld->DestroyBody(Targets[0]);
    TorchFrame();
    Struck = 0;
    for (size_t i = 1; i < Targets.size(); ++i)
        Struck += DeliveriesTo(Targets[i]);
    EXPECT_EQ(Struck, 16u);
}

TEST_F(BlowTorchGadgetTest, TheSieveCapsEachKeyOverOneUseAndGrantsNothingToASeventeenthKey)
{
    StartTorch();
    EXPECT_FALSE(m_pTorch->IsSieveListed());
    // The story engine with the filter's word: the next equip lists the
    // sieve with its reader.
    TorchStories Stories;
    m_pMan->Deselect();
    EquipOwned(kEquip_BlowTorch);
    ASSERT_TRUE(m_pTorch->IsSieveListed());
    // 12 + 12 reach 24; the third grant is trimmed to 6, then nothing.
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), 12.0f);
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), 12.0f);
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), 6.0f);
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), 0.0f);
    // Team 0 slot 18 and team 1 slot 2 share the key 18.
    EXPECT_FLOAT_EQ(Stories.Damage(0, 18), 0.0f);
    for (int Slot = 0; Slot < 15; ++Slot)
        EXPECT_FLOAT_EQ(Stories.Damage(3, Slot), 12.0f) << Slot;
    EXPECT_EQ(m_pTorch->GetTorchData().m_FilterCount, 16u);
    EXPECT_FLOAT_EQ(Stories.Damage(3, 15), 0.0f);
    EXPECT_EQ(m_pTorch->GetTorchData().m_FilterCount, 16u);

    // A new equip empties the tables; unequipped, the reader has no sieve
    // of that name (the story cannot be read).
    m_pMan->Deselect();
    EXPECT_FALSE(m_pTorch->IsSieveListed());
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), -1.0f);
    EquipOwned(kEquip_BlowTorch);
    EXPECT_FLOAT_EQ(Stories.Damage(1, 2), 12.0f);
    EXPECT_EQ(m_pTorch->GetTorchData().m_FilterCount, 1u);
}

TEST_F(BlowTorchGadgetTest, TwoEqualRunsGiveEqualStateAndTheBlockSize)
{
    std::vector<uint8_t> Bytes[2];
    uint64_t Hashes[2] = {0, 0};
    for (int Run = 0; Run < 2; ++Run)
    {
        StartTorch();
        Aim(60.0f);
        m_pWorld->AddBody("<Grub>", m_fX + 3.0f, m_fY + 1.0f, 0.5f);
        Light();
        for (int i = 0; i < 40; ++i)
            TorchFrame(i % 3 == 0 ? 0.4f : 0.1f);
        Bytes[Run].resize(m_pTorch->GetDataSize());
        EXPECT_EQ(m_pTorch->SaveData(Bytes[Run].data()), Bytes[Run].size());
        Hashes[Run] = m_pWorld->Hash();
        EXPECT_EQ(m_pTorch->GetDataSize() - m_pTorch->BaseGadget::GetDataSize(),
                  BlowTorchGadget::kTorchDataSize + MeleeGadget::kMeleeDataSize);
        m_fX = 200.0f;
        Restart();
    }
    // The torch and melee blocks (the base block keeps run-specific story
    // ids).
    const size_t Own = BlowTorchGadget::kTorchDataSize + MeleeGadget::kMeleeDataSize;
    ASSERT_EQ(Bytes[0].size(), Bytes[1].size());
    EXPECT_TRUE(std::equal(Bytes[0].begin(), Bytes[0].begin() + Own, Bytes[1].begin()));
    EXPECT_EQ(Hashes[0], Hashes[1]);
}
