// The theme's depth-of-field looks as the effects manager blends them: a
// variant faded in and out step by step against values computed here, the
// requests' count and the layer switches, the reported misuses and the
// mends (at most 8 records), the generated theme's records, the recompute
// after a snapshot, and two runs of the same requests ending in the same
// block.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/DofEffects.h"
#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"

namespace
{
// Writes one look as script text. Only the name, the layer and DofVal vary, so two entries differ
// in no other number: 8000 against 2000 gives a difference of -6000 there and 0 elsewhere. DofVal
// is streamed with the default six significant digits, so a value needing more would not come back
// exactly and the equality checks would fail.
std::string Entry(const char* pszName, float fDofVal, const char* pszLayer = "")
{
    std::ostringstream out;
    out << pszName << " = { Name = \"" << pszName << "\"; LayerName = \"" << pszLayer << "\"; SharpOffset = 1.0; "
        << "DivScale = 20.0; DofVal = " << fDofVal << "; CamOff = 100.0; "
        << "RearSaturation = { x = 1.0; y = 0.5; z = 1.0; w = 0.3; } FrontSaturation = { x = 1; y = 1; z = 1; w = 1; } "
        << "FBCRBC = { x = 0.5; y = 1; z = 0.5; w = 1; } WaterColA = { x = 0; y = 0; z = 0; w = 0.25; } "
        << "WaterColB = { x = 0; y = 0; z = 0; w = 1; } }\n";
    return out.str();
}

// Global because the layer switch is installed as a plain function pointer, which can't carry a
// fixture with it. SetUp empties it, so no test sees the switches of the one before.
std::vector<std::string> g_Switches;
void RecordSwitch(const char* pszLayer, bool bOn)
{
    g_Switches.push_back(std::string(pszLayer) + (bOn ? " on" : " off"));
}

class DofEffectsTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Script::Datum::Init();
        // The settings are static and outlive the fixture, so they are reset both here and in
        // TearDown.
        DofSettings::Reset();
        g_Switches.clear();
        DofEffects::SetLayerSwitch(&RecordSwitch);
        // Names become dictionary ids inside the logical step.
        Property::SetMode(Property::kMode_Logical);
    }
    void TearDown() override
    {
        Property::SetMode(Property::kMode_Outside);
        DofEffects::SetLayerSwitch(nullptr);
        // The parsed tree is released before Script::Datum::Term, while the script data is still
        // set up.
        if (m_pRoot)
            m_pRoot->Release();
        InLogical([] { Dictionary::Shutdown(); });
        Script::Datum::Term();
        DofSettings::Reset();
        WorldFixture::TearDown();
    }
    // Wraps the entries in one Dof table and loads it. The fixture owns the result: the pointer is
    // good until the next Parse or TearDown, which release it, so callers neither release it nor
    // keep it across another Parse.
    const Script::Datum* Parse(const std::string& entries)
    {
        const std::string text = "Dof = {\n" + entries + "}\n";
        if (m_pRoot)
            m_pRoot->Release();
        m_pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "dof");
        EXPECT_NE(m_pRoot, nullptr);
        return m_pRoot; // the text's first entry
    }
    Script::Datum* m_pRoot = nullptr;
    DofEffects m_Dof;
};
} // namespace

TEST_F(DofEffectsTest, AVariantFadesInAndOutStepByStepEndingAtTheBase)
{
    InLogical([&] {
        m_Dof.Load(Parse(Entry("Base", 8000.0f) + Entry("Popup", 2000.0f, "Blur")));
        EXPECT_EQ(m_Dof.GetBlock().uCount, 2u);
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 8000.0f);
        EXPECT_EQ(DofSettings::Get(DofSettings::kSmokeAreaShow), 1.0f);
        EXPECT_EQ(DofSettings::Get(DofSettings::kWaterColAW), 0.25f);
        float afBase[DofEffects::kValues];
        // A copy of what the base alone writes, taken before any request. The fade-out is compared
        // with it byte by byte, so it has to end exactly on the base and not merely close to it.
        std::memcpy(afBase, m_Dof.GetWritten(), sizeof afBase);
        // A variant's record holds its difference from the base, not its own value: 2000 - 8000 =
        // -6000 at index 2, the place of DofVal.
        const float fDiff = m_Dof.GetBlock().aRecords[1].afValues[2];
        EXPECT_EQ(fDiff, -6000.0f);

        m_Dof.AddRequest("Popup", 15);
        // The layer goes off with the request itself, before the first Blend.
        EXPECT_EQ(g_Switches, std::vector<std::string>{"Blur off"});
        for (uint32_t k = 1; k <= 15; ++k)
        {
            m_Dof.Blend();
            // Compared for exact equality, so the order of operations matters: the fraction first,
            // then the difference, then the base. Step 3 gives 0.2 * -6000 = -1200, about 6800.
            // Computing k * fDiff / 15 instead could round differently and fail.
            const float fExpected = 8000.0f + (static_cast<float>(k) / 15.0f) * fDiff;
            EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), fExpected) << k;
        }
        m_Dof.Blend(); // held at the variant
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 2000.0f);

        m_Dof.WithdrawRequest("Popup", 15);
        for (uint32_t k = 1; k <= 15; ++k)
        {
            m_Dof.Blend();
            // The same formula with the fraction running down: at k = 3 it is 12 / 15, about 3200,
            // and at k = 15 it is 0, which leaves the base.
            const float fExpected = 8000.0f + (static_cast<float>(15 - k) / 15.0f) * fDiff;
            EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), fExpected) << k;
        }
        EXPECT_EQ(std::memcmp(m_Dof.GetWritten(), afBase, sizeof afBase), 0);
        EXPECT_EQ(g_Switches, (std::vector<std::string>{"Blur off", "Blur on"}));
        // Nothing contributes any more: nothing is written.
        DofSettings::Set(DofSettings::kDofVal, 1.0f);
        m_Dof.Blend();
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 1.0f);
    });
}

TEST_F(DofEffectsTest, RequestsAreCountedAndMisusesReported)
{
    InLogical([&] {
        m_Dof.Load(Parse(Entry("Base", 8000.0f) + Entry("Popup", 2000.0f, "Blur")));
        // Two requests and one withdrawal keep it on; the layer is on again.
        m_Dof.AddRequest("Popup", 0); // 0 steps: blended at once
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 2000.0f);
        m_Dof.AddRequest("Popup", 10);
        m_Dof.WithdrawRequest("Popup", 10);
        for (int k = 0; k < 5; ++k)
            m_Dof.Blend();
        // One request is still outstanding, so the withdrawal starts no fade and five steps later
        // the variant is still at full strength.
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 2000.0f);
        // One entry for each call, not for each change of the count between 0 and 1: the second
        // request switches the layer off again, and the first withdrawal switches it on although a
        // request remains.
        EXPECT_EQ(g_Switches, (std::vector<std::string>{"Blur off", "Blur off", "Blur on"}));
        EXPECT_EQ(m_Dof.GetBlock().aSteppers[1].uCount, 1u);

        // Withdrawing past the requests is reported and changes nothing.
        m_Dof.WithdrawRequest("Popup", 10);
        AssertCatcher catcher;
        // Taken by value, since GetBlock gives access to the live block and a reference would only
        // compare the stepper with itself.
        const DofEffects::Stepper before = m_Dof.GetBlock().aSteppers[1];
        m_Dof.WithdrawRequest("Popup", 10);
        EXPECT_TRUE(catcher.Saw("can't withdraw more requests than are made"));
        EXPECT_EQ(std::memcmp(&m_Dof.GetBlock().aSteppers[1], &before, sizeof before), 0);

        // A missing key is named.
        catcher.Clear();
        // The entry has nothing but a name. SharpOffset is the first number Entry writes and
        // WaterColB the last group, so seeing both shows that loading goes on past the first
        // missing key.
        m_Dof.Load(Parse("Base = { Name = \"Base\"; }\n"));
        EXPECT_TRUE(catcher.Saw("SharpOffset not found in DOF tweaks"));
        EXPECT_TRUE(catcher.Saw("WaterColB not found in DOF tweaks"));

        // Nine entries: reported, and only eight read.
        catcher.Clear();
        std::string nine;
        for (int i = 0; i < 9; ++i)
            nine += Entry(("Look" + std::to_string(i)).c_str(), 1000.0f * static_cast<float>(i));
        // Loading again starts the records afresh: the count below is 8, with nothing left over
        // from the earlier loads.
        m_Dof.Load(Parse(nine));
        EXPECT_TRUE(catcher.Saw("pDOFEffects->GetCount() <= kMaxDOFEffects"));
        EXPECT_EQ(m_Dof.GetBlock().uCount, 8u);
    });
}

TEST_F(DofEffectsTest, ASnapshotRecomputesTheBlendAndTheMirrorServesNetworkMatches)
{
    InLogical([&] {
        m_Dof.Load(Parse(Entry("Base", 8000.0f) + Entry("Popup", 2000.0f)));
        m_Dof.AddRequest("Popup", 4);
        m_Dof.Blend();
        m_Dof.Blend(); // 2 of 4
        const DofEffects::Block saved = m_Dof.GetBlock();
        // A third step moves the settings on to 8000 + 3/4 * -6000 = 3500, so that the restored
        // block and the settings disagree.
        m_Dof.Blend();
        // Restoring the block does not touch the settings. Recompute has to derive them from it: 2
        // of 4 steps gives 8000 - 3000 = 5000.
        m_Dof.GetBlock() = saved;
        m_Dof.Recompute(false);
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 5000.0f);
        // The mirror holds the stepper as the request left it (0 of 4).
        m_Dof.Recompute(true);
        EXPECT_EQ(m_Dof.GetBlock().aSteppers[1].uCurrent, 0u);
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 8000.0f);
        m_Dof.Shutdown();
        EXPECT_EQ(m_Dof.GetBlock().aSteppers[1].uMax, 0u);
    });
}

TEST_F(DofEffectsTest, TheGeneratedThemeHasABaseAndAPopupRecord)
{
    const std::string root = QOR_DATA_ROOT;
    std::ifstream in(root + "/commondata/Scripts/Themes.txt", std::ios::binary);
    if (root.empty() || !in)
        GTEST_SKIP() << "this build generates no data root";
    std::stringstream text;
    text << in.rdbuf();
    const std::string themes = text.str();
    Script::Datum* pRoot = Script::Datum::LoadText(themes.data(), static_cast<uint32_t>(themes.size()), "Themes.txt");
    ASSERT_NE(pRoot, nullptr);
    // pDof points into the tree under pRoot, which this test owns itself, so the release has to
    // wait until the last use.
    const Script::Datum* pDof = pRoot->Find("Meadow.Theme.Dof");
    ASSERT_NE(pDof, nullptr);
    InLogical([&] {
        AssertCatcher catcher;
        m_Dof.Load(pDof);
        // Any report made while loading, such as a missing key, becomes a failure carrying its own
        // text.
        for (const std::string& strReport : catcher.Reports())
            ADD_FAILURE() << strReport;
        EXPECT_EQ(m_Dof.GetBlock().uCount, 2u);
        m_Dof.AddRequest("Popup", 15);
        for (int k = 0; k < 15; ++k)
            m_Dof.Blend();
        EXPECT_EQ(DofSettings::Get(DofSettings::kDofVal), 2000.0f);
    });
    pRoot->Release();
}

// The block is simulated state: two runs of the same 2,000 random requests,
// withdrawals and steps end in equal blocks.
TEST_F(DofEffectsTest, TwoRunsOfTheSameStepsEndInTheSameBlock)
{
    // Each run builds its own DofEffects instead of using m_Dof, so the second starts without
    // steppers or counts from the first.
    auto run = [&](DofEffects::Block* pOut) {
        InLogical([&] {
            DofEffects dof;
            dof.Load(Parse(Entry("Base", 8000.0f) + Entry("Popup", 2000.0f) + Entry("Zoom", 500.0f)));
            // The C++ standard fixes the sequence mt19937 gives for a seed, so both runs draw the
            // same picks, steps and actions.
            std::mt19937 random(1234);
            // Outstanding requests in the order of apszNames, not of the records, where Base comes
            // first. They keep the run from withdrawing a look that has none, which would be
            // reported as a misuse.
            uint32_t auRequests[3] = {};
            const char* const apszNames[3] = {"Popup", "Zoom", "Base"};
            for (int n = 0; n < 2000; ++n)
            {
                // Steps run from 0 to 19, so requests blended at once are in the mix too. Both
                // values are drawn whichever action follows, so every round uses three numbers.
                const uint32_t uPick = random() % 3, uSteps = random() % 20;
                switch (random() % 3)
                {
                case 0:
                    dof.AddRequest(apszNames[uPick], uSteps);
                    ++auRequests[uPick];
                    break;
                case 1:
                    if (auRequests[uPick])
                    {
                        dof.WithdrawRequest(apszNames[uPick], uSteps);
                        --auRequests[uPick];
                    }
                    break;
                default:
                    dof.Blend();
                }
            }
            *pOut = dof.GetBlock();
        });
    };
    DofEffects::Block a, b;
    run(&a);
    run(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}
