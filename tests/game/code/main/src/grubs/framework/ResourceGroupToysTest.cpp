// Toy and mood groups: each toy record reader with the chain of records it
// fills and its failure texts, the cursor kinds, the toy row selection, and
// moods: weighted random actions, steps handed out one at a time, the counts
// added to a mood's datum once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"

using Script::Datum;

namespace
{
// Gives a test a manager with the front-end toy row selected. On the way out it checks that no
// mood action is still current and that no datum leaked.
class ToyGroupsTest : public GameTreeFixture
{
protected:
    void SetUp() override
    {
        GameTreeFixture::SetUp();
        Datum::Init();
        // Baseline for the leak check, taken after Init so that Init's own datums are not blamed
        // on a test.
        m_nLive = Datum::GetLiveCount();
        m_pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pMan->AddRef();
        // Toy indices and names are looked up in the selected row. The first test below ends with
        // the moods row selected, so the choice is made afresh for each test.
        ResourceGroupToys::SelectToyGroup(kResourceType_FeToys);
    }
    void TearDown() override
    {
        m_pMan->Release();
        // The groups are gone by now, so the mood cursor must not still point at one of their
        // actions. The tests that walk moods call ClearCursor at their end for this reason.
        EXPECT_EQ(ResourceGroupMoods::GetCurrentAction(), nullptr);
        EXPECT_EQ(Datum::GetLiveCount(), m_nLive);
        Datum::Term();
        GameTreeFixture::TearDown();
    }
    // Wraps the body in the outer "G = { }" itself, so callers pass bare groups, one after the
    // other in row order.
    void Read(const std::string& body)
    {
        const std::string text = "G = {\n" + body + "}\n";
        Datum* pRoot = Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "toys");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("scripts:/", pRoot);
        pRoot->Release();
    }
    // The logic stream's next value, without drawing it.
    static uint32_t PeekDraw()
    {
        uint32_t auState[5];
        QorGetLogicRandState(auState);
        // Drawn and then undone by the restore below, so the next real draw returns this same
        // value. Another draw between the peek and the call under test would break the match.
        const uint32_t uDraw = QorLogicRand();
        QorSetLogicRandState(auState);
        return uDraw;
    }

    ResourceGroupMan* m_pMan = nullptr;
    int32_t m_nLive = 0;
};

// Block text shared by the toys below. It goes inside the Toy block, beside MoodInfo and the block
// of the toy's own kind. Leaving it or kMood out is how the failure cases are made.
const char kPosition[] =
    "ToyPosition = { AttachTo = \"Stage\"; Locator = \"Spot\"; Position = { x = 1; y = 2; z = 3; }"
    " Scale = { x = 2; y = 2; z = 2; } Movable = true; }";
const char kMood[] = "MoodInfo = { DefaultMoodGID = \"Idle\"; LinkedGID = \"Other\"; }";

// Type decides which row the group is filed in, while ToyType is a field inside the block that
// names the kind of toy. The tag is "t" and the name, so Gnome gets "tGnome", which lets a test
// tell whose record it read.
std::string Toy(const std::string& name, const std::string& type, const std::string& blocks,
                const char* pszType = "FeToy")
{
    return "  " + name + " = { Type = \"" + pszType + "\"; Toy = { ToyType = \"" + type +
           "\"; Background = \"Garden\"; Tag = \"t" + name + "\"; " + blocks + " } }\n";
}

// Moods hand out a command as a hash, not as text, so expectations are hashed the same way. The
// hash ignores case: "Wave" in a mood matches Hash("wave") below.
uint32_t Hash(const char* pszText)
{
    return Script::Token::CalcHash(pszText);
}

// A derived record is filled layer by layer: the common toy fields, then position, then mood, then
// its own block. The rows are Gnome 0, Lamp 1, Smoke 2, Eye 3 and Plain 4.
TEST_F(ToyGroupsTest, RecordsFillTheRecordsTheyExtend)
{
    Read(Toy("Gnome", "Grub",
             std::string(kPosition) + kMood +
                 " Grub = { GrubGID = \"g\"; HeadGID = \"h\"; EyesGID = \"e\"; MouthGID = \"m\"; TrinketGID = \"t\";"
                 " UseLighting = true; }") +
         Toy("Lamp", "Mesh",
             std::string(kPosition) + kMood +
                 " MeshInfo = { MeshResource = \"lamp\"; UseLighting = true; DrawLast = true; LayerName = \"Top\";"
                 " MappedPath = \"objects:/\"; }") +
         Toy("Smoke", "Particle",
             std::string(kPosition) + kMood + " ParticleInfo = { ParticleResource = \"puff\"; UseLighting = false; }") +
         Toy("Eye", "Camera", std::string(kPosition) + kMood + " CameraInfo = { IntroCamera = true; }") +
         Toy("Plain", "Mesh",
             std::string(kPosition) + "MoodInfo = { DefaultMoodGID = \"Calm\"; }" +
                 " MeshInfo = { MeshResource = \"box\"; UseLighting = false; }"));
    ASSERT_EQ(ResourceGroupToys::GetToyCount(), 5u);

    ToyGrubData grub;
    // Set beforehand, so that the "t" expected below has to come from the read.
    grub.TrinketGID = "stale";
    ASSERT_EQ(ResourceGroupToys::GetGrubToyByName("gnome", &grub), S_OK);
    EXPECT_STREQ(grub.GroupName, "Gnome");
    EXPECT_STREQ(grub.ToyType, "Grub");
    EXPECT_STREQ(grub.Background, "Garden");
    // The text has no ProgressRequired, and its absence is no failure.
    EXPECT_EQ(grub.ProgressRequired, nullptr);
    EXPECT_STREQ(grub.Tag, "tGnome");
    EXPECT_STREQ(grub.AttachTo, "Stage");
    EXPECT_STREQ(grub.Locator, "Spot");
    EXPECT_FLOAT_EQ(grub.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(grub.Scale.x, 2.0f);
    EXPECT_TRUE(grub.Movable);
    EXPECT_STREQ(grub.DefaultMoodGID, "Idle");
    EXPECT_STREQ(grub.LinkedGID, "Other");
    EXPECT_STREQ(grub.HeadGID, "h");
    EXPECT_STREQ(grub.TrinketGID, "t");
    EXPECT_TRUE(grub.UseLighting);

    ToyMeshData mesh;
    ASSERT_EQ(ResourceGroupToys::GetMeshData(1, &mesh), S_OK);
    EXPECT_STREQ(mesh.MeshResource, "lamp");
    EXPECT_TRUE(mesh.DrawLast);
    EXPECT_STREQ(mesh.LayerName, "Top");
    EXPECT_STREQ(mesh.MappedPath, "objects:/");
    // Optional keys are silent and keep their cleared values.
    {
        // Plain leaves out DrawLast, LayerName, MappedPath and LinkedGID. Asserting on those would
        // flood the log for ordinary toys, so the count must stay 0.
        AssertCatcher none;
        ASSERT_EQ(ResourceGroupToys::GetMeshData(4, &mesh), S_OK);
        EXPECT_EQ(none.Count(), 0u);
    }
    EXPECT_STREQ(mesh.MeshResource, "box");
    // The struct still held Lamp's true, "Top" and "Other", so these values show that it was
    // cleared before the read.
    EXPECT_FALSE(mesh.DrawLast);
    EXPECT_EQ(mesh.LayerName, nullptr);
    EXPECT_EQ(mesh.LinkedGID, nullptr);

    ToyParticleData particle;
    ASSERT_EQ(ResourceGroupToys::GetParticleData(2, &particle), S_OK);
    EXPECT_STREQ(particle.ParticleResource, "puff");
    EXPECT_STREQ(particle.GroupName, "Smoke");
    ToyCameraData camera;
    ASSERT_EQ(ResourceGroupToys::GetCameraData(3, &camera), S_OK);
    EXPECT_TRUE(camera.IntroCamera);

    const char* pszText = nullptr;
    ASSERT_EQ(ResourceGroupToys::GetToyName(2, &pszText), S_OK);
    EXPECT_STREQ(pszText, "Smoke");
    ASSERT_EQ(ResourceGroupToys::GetBackground(2, &pszText), S_OK);
    EXPECT_STREQ(pszText, "Garden");
    // Toys are found by name without regard to case.
    ASSERT_EQ(ResourceGroupToys::GetToyTypeByName("LAMP", &pszText), S_OK);
    EXPECT_STREQ(pszText, "Mesh");
    EXPECT_EQ(ResourceGroupToys::GetToyTypeByName("Nobody", &pszText), E_FAIL);
    // Lamp and Plain. Unlike toy names, the kind is compared case-sensitively, so "mesh" in the
    // next check finds none.
    EXPECT_EQ(ResourceGroupToys::CountToysOfType("Mesh"), 2u);
    EXPECT_EQ(ResourceGroupToys::CountToysOfType("mesh"), 0u);

    // The game toys are another row.
    ResourceGroupToys::SelectToyGroup(kResourceType_GameToys);
    // The groups read above are of type FeToy, so the other row is empty, and the lookup of Gnome
    // below fails although its group is still loaded.
    EXPECT_EQ(ResourceGroupToys::GetToyCount(), 0u);
    {
        AssertCatcher caught;
        EXPECT_EQ(ResourceGroupToys::GetGrubToyByName("Gnome", &grub), E_FAIL);
        // The text names FeToys.txt even while the game toys are selected.
        EXPECT_TRUE(caught.Saw("Could not find the GID, it should be somewhere in CommonData/FeToys.txt"));
    }
    {
        AssertCatcher caught;
        ResourceGroupToys::SelectToyGroup(kResourceType_Moods);
        EXPECT_TRUE(caught.Saw("Must be one of the toy groups"));
        // The wrong group is reported but selected all the same, so a caller cannot count on the
        // previous row still being in use.
        EXPECT_EQ(ResourceGroupToys::GetSelectedToyGroup(), static_cast<uint32_t>(kResourceType_Moods));
    }
}

TEST_F(ToyGroupsTest, CursorKinds)
{
    // These toys have no MoodInfo: a cursor record extends the position record and does not need a
    // mood.
    Read(Toy("Pointer", "Cursor", std::string(kPosition) + " CursorInfo = { Mouse = true; Highlight = true; }") +
         Toy("Glow", "Cursor", std::string(kPosition) + " CursorInfo = { Mouse = false; Highlight = true; }") +
         Toy("Neither", "Cursor", std::string(kPosition) + " CursorInfo = { Mouse = false; Highlight = false; }"));
    // Mouse gives 0 and is looked at first, so Pointer, which sets both flags, is 0. Highlight
    // alone gives 1. Neither also ends up as 0, but with a report.
    const uint32_t auKinds[] = {0, 1, 0};
    for (uint32_t u = 0; u < 3; ++u)
    {
        AssertCatcher caught;
        ToyCursorData cursor;
        // A value that is no valid answer, so the 0 for the third toy must have been written by
        // the reader.
        cursor.CursorKind = 7;
        ASSERT_EQ(ResourceGroupToys::GetCursorData(u, &cursor), S_OK);
        EXPECT_EQ(cursor.CursorKind, auKinds[u]);
        // Compares two truth values: the text must appear for the third toy and must not appear
        // for the first two.
        EXPECT_EQ(caught.Saw("Should be mouse or highlight"), u == 2) << u;
        EXPECT_STREQ(cursor.Locator, "Spot");
    }
}

// A reader calls the one for the record it extends, and both may report on the way out, so one
// missing block can give several texts.
TEST_F(ToyGroupsTest, EachReaderFailsWithItsChainOfTexts)
{
    // Row order matters for the indices below: NoPosition 0, NoToy 1, NoSub 2 and NoMood 3. NoSub
    // has position and mood but no block of its own kind.
    Read(Toy("NoPosition", "Mesh", "") + "  NoToy = { Type = \"FeToy\"; }\n" +
         Toy("NoSub", "Mesh", std::string(kPosition) + kMood) + Toy("NoMood", "Mesh", kPosition));
    using Reader = std::function<HRESULT(uint32_t)>;
    ToyBaseData base;
    ToyPositionData position;
    ToyCursorData cursor;
    ToyMoodData mood;
    ToyGrubData grub;
    ToyCameraData camera;
    ToyParticleData particle;
    ToyMeshData mesh;
    struct Case
    {
        const char* pszName;
        Reader read;
        uint32_t uIndex;
        // Texts that must have been raised. Further ones are not checked for, so a case lists what
        // matters to it.
        std::vector<const char*> texts;
    };
    // The outer text depends on the reader, not on what is missing. At index 3 the position is
    // present and MoodInfo is not, yet the grub and camera readers say position data, while the
    // particle reader says mood data. The last case uses 4, the row's count and so the first bad
    // index.
    const Case cases[] = {
        {"base without Toy", [&](uint32_t u) { return ResourceGroupToys::GetBaseData(u, &base); }, 1,
         {"Could not find FETop within data group"}},
        {"position without Toy", [&](uint32_t u) { return ResourceGroupToys::GetPositionData(u, &position); }, 1,
         {"Could not find FETop within data group", "Could not find base data"}},
        {"position without ToyPosition",
         [&](uint32_t u) { return ResourceGroupToys::GetPositionData(u, &position); }, 0,
         {"Could not find ToyPosition within data group"}},
        {"cursor", [&](uint32_t u) { return ResourceGroupToys::GetCursorData(u, &cursor); }, 0,
         {"Could not find position data"}},
        {"cursor without CursorInfo", [&](uint32_t u) { return ResourceGroupToys::GetCursorData(u, &cursor); }, 2,
         {"Child != 0"}},
        {"mood", [&](uint32_t u) { return ResourceGroupToys::GetMoodData(u, &mood); }, 3, {"Child != 0"}},
        {"grub", [&](uint32_t u) { return ResourceGroupToys::GetGrubData(u, &grub); }, 3,
         {"Child != 0", "Could not find position data"}},
        {"camera", [&](uint32_t u) { return ResourceGroupToys::GetCameraData(u, &camera); }, 3,
         {"Could not find position data"}},
        {"particle", [&](uint32_t u) { return ResourceGroupToys::GetParticleData(u, &particle); }, 3,
         {"Could not find mood data"}},
        {"mesh", [&](uint32_t u) { return ResourceGroupToys::GetMeshData(u, &mesh); }, 0,
         {"Could not find ToyPosition within data group", "Could not find position data"}},
        {"mesh without MeshInfo", [&](uint32_t u) { return ResourceGroupToys::GetMeshData(u, &mesh); }, 2,
         {"Child != 0"}},
        {"index", [&](uint32_t u) { return ResourceGroupToys::GetMeshData(u, &mesh); }, 4, {"FeToy index is too high"}},
    };
    for (const Case& c : cases)
    {
        // One catcher for each case, so that texts from the case before do not count.
        AssertCatcher caught;
        EXPECT_EQ(c.read(c.uIndex), E_FAIL) << c.pszName;
        for (const char* pszText : c.texts)
            EXPECT_TRUE(caught.Saw(pszText)) << c.pszName << ": " << pszText;
    }
    const char* pszText = "kept";
    AssertCatcher caught;
    EXPECT_EQ(ResourceGroupToys::GetToyName(4, &pszText), E_FAIL);
    // On failure the caller's pointer is left alone.
    EXPECT_STREQ(pszText, "kept");
    // Index 1 is NoToy, which is in the row but has no Toy block to take a type from.
    EXPECT_EQ(ResourceGroupToys::GetToyType(1, &pszText), E_FAIL);
    // NoPosition, NoSub and NoMood. NoToy has no kind and is passed over without stopping the
    // count.
    EXPECT_EQ(ResourceGroupToys::CountToysOfType("Mesh"), 3u);
}

// The group's type is "Mood" but its block is "Moods".
std::string Mood(const std::string& name, const std::string& body)
{
    return "  " + name + " = { Type = \"Mood\"; Moods = { " + body + " } }\n";
}

// An action is picked by drawing modulo the sum of the PlayChance values and walking the actions
// until the draw falls within one's share. An action without a PlayChance weighs 1.
TEST_F(ToyGroupsTest, MoodsPickActionsByWeight)
{
    Read(Mood("Happy", "StartAction = { Do = \"Wave hello there\"; Do = \"Smile\"; }"
                       " Action = { PlayChance = 1; Do = \"One\"; }"
                       " Action = { PlayChance = 3; Do = \"Two\"; }"
                       " Action = { Do = \"Three\"; }") +
         Mood("Flat", "Action = { PlayChance = 0; Do = \"Never\"; } Action = { PlayChance = 0; Do = \"Not\"; }") +
         Mood("Mixed", "Action = { PlayChance = 1; Do = \"First\"; } action = { PlayChance = 3; Do = \"Lower\"; }"
                       " Action = { PlayChance = 1; Do = \"Last\"; }") +
         Mood("Empty", "Idle = 1;"));
    EXPECT_EQ(ResourceGroupMoods::GetMoodCount(), 4u);
    // The three Action blocks; StartAction is not one of them.
    EXPECT_EQ(ResourceGroupMoods::GetNumActionsByName("happy"), 3u);
    // The failure code comes back through an unsigned count, so it reads as a huge number and not
    // as 0. A caller has to test for it before looping.
    EXPECT_EQ(ResourceGroupMoods::GetNumActionsByName("Nobody"), static_cast<uint32_t>(E_FAIL));

    uint32_t uCommand = 0;
    const char* pszArguments = nullptr;
    InLogicalUpdate([&] {
        // Total weight 5: draws 0, 1 to 3 and 4 pick the first, second and
        // third action.
        const uint32_t auFirst[] = {Hash("One"), Hash("Two"), Hash("Two"), Hash("Two"), Hash("Three")};
        for (int i = 0; i < 12; ++i)
        {
            const uint32_t uDraw = PeekDraw();
            ASSERT_EQ(ResourceGroupMoods::PickRandomAction("Happy", &uCommand, &pszArguments), S_OK);
            // With weights 1, 3 and 1, a draw of 7 gives 7 % 5 = 2, which lies in the second
            // action's share of 1 to 3, so "Two" is expected.
            EXPECT_EQ(uCommand, auFirst[uDraw % 5]);
            // The step is a single word, so there are no arguments, and that is reported as null
            // and not as an empty text.
            EXPECT_EQ(pszArguments, nullptr);
        }
        // The lower-case "action" is not counted but is walked: the first
        // two entries of either spelling share a total of 4, and "Last" is
        // never reached.
        EXPECT_EQ(ResourceGroupMoods::GetNumActionsByName("Mixed"), 2u);
        for (int i = 0; i < 12; ++i)
        {
            const uint32_t uDraw = PeekDraw();
            ASSERT_EQ(ResourceGroupMoods::PickRandomAction("Mixed", &uCommand, &pszArguments), S_OK);
            // First weighs 1 and Lower 3, so remainder 0 is First and 1 to 3 are Lower.
            EXPECT_EQ(uCommand, uDraw % 4 == 0 ? Hash("First") : Hash("Lower"));
        }
        // No weight at all: no draw.
        uint32_t auBefore[5];
        uint32_t auAfter[5];
        QorGetLogicRandState(auBefore);
        // Three ways to have nothing to pick: actions that all weigh 0, a mood without actions,
        // and a mood that does not exist. Taking a draw modulo 0 has to be avoided in the first
        // two.
        EXPECT_EQ(ResourceGroupMoods::PickRandomAction("Flat", &uCommand, &pszArguments), E_FAIL);
        EXPECT_EQ(ResourceGroupMoods::PickRandomAction("Empty", &uCommand, &pszArguments), E_FAIL);
        EXPECT_EQ(ResourceGroupMoods::PickRandomAction("Nobody", &uCommand, &pszArguments), E_FAIL);
        QorGetLogicRandState(auAfter);
        EXPECT_EQ(std::memcmp(auBefore, auAfter, sizeof(auBefore)), 0);
        // The last pick from Mixed had made an action current. A failed pick must drop it, or
        // NextStep would go on with the wrong mood.
        EXPECT_EQ(ResourceGroupMoods::GetCurrentAction(), nullptr);
    });

    // The counts were added to the datum once and are read back from it.
    uint32_t uIndex = 0;
    ASSERT_EQ(ResourceGroupMan::FindGroupByName(kResourceType_Moods, "Happy", &uIndex), S_OK);
    // Looks at the mood's own datum, because that is where the counts are stored as extra keys.
    const Datum* pMoods = ResourceGroupMan::GetGroup(kResourceType_Moods, uIndex)->Find("Moods");
    uint32_t uValue = 0;
    ASSERT_EQ(Script::ToNumber(pMoods, "NumActions", &uValue), S_OK);
    EXPECT_EQ(uValue, 3u);
    ASSERT_EQ(Script::ToNumber(pMoods, "MaxChance", &uValue), S_OK);
    // The stored total, 1 + 3 + 1 with the default weight of the third action included.
    EXPECT_EQ(uValue, 5u);
    // Taken after the counts were added. Another pick and another count must find them there and
    // not add a second pair, which would make the datum grow with use.
    const int32_t nEntries = pMoods->GetCount();
    InLogicalUpdate([&] { ResourceGroupMoods::PickRandomAction("Happy", &uCommand, &pszArguments); });
    EXPECT_EQ(ResourceGroupMoods::GetNumActions(uIndex), 3u);
    EXPECT_EQ(pMoods->GetCount(), nEntries);
    // The pick just above left an action current, and TearDown expects none.
    ResourceGroupMoods::ClearCursor();
}

// StartMood hands out the first step of StartAction, and NextStep moves a shared cursor on from
// there. A step's first word becomes the command hash and the rest its arguments.
TEST_F(ToyGroupsTest, StepsAreHandedOutOneAtATime)
{
    Read(Mood("Happy", "StartAction = { Do = \"Wave hello there\"; Say = \"skipped\"; Do = \"Smile\"; }") +
         Mood("Quiet", "Action = { Do = \"Nap\"; }"));
    uint32_t uCommand = 0;
    const char* pszArguments = "kept";
    ASSERT_EQ(ResourceGroupMoods::StartMood("HAPPY", &uCommand, &pszArguments), S_OK);
    EXPECT_EQ(uCommand, Hash("wave"));
    EXPECT_STREQ(pszArguments, "hello there");
    // The last argument is the key to look for, so the Say step between the two Do steps is passed
    // over.
    ASSERT_EQ(ResourceGroupMoods::NextStep(&uCommand, &pszArguments, "Do"), S_OK);
    EXPECT_EQ(uCommand, Hash("Smile"));
    // Smile has no arguments. The pointer must be reset, or the caller would see "hello there"
    // again.
    EXPECT_EQ(pszArguments, nullptr);
    // After the last step: one failure, then a report until a new action.
    {
        AssertCatcher none;
        // Running out of steps is the normal end and raises no assert. It also drops the cursor,
        // which is why the same call below is reported.
        EXPECT_EQ(ResourceGroupMoods::NextStep(&uCommand, &pszArguments, "Do"), E_FAIL);
        EXPECT_EQ(none.Count(), 0u);
    }
    // Done twice to show that the report does not set anything up: the state stays the same until
    // a mood is started.
    for (int i = 0; i < 2; ++i)
    {
        AssertCatcher caught;
        EXPECT_EQ(ResourceGroupMoods::NextStep(&uCommand, &pszArguments, "Do"), E_FAIL);
        EXPECT_TRUE(caught.Saw("No Action has been set up"));
    }
    ASSERT_EQ(ResourceGroupMoods::StartMood("Happy", &uCommand, &pszArguments), S_OK);
    // The same steps searched by another key: from the first Do, "Say" is the next match.
    ASSERT_EQ(ResourceGroupMoods::NextStep(&uCommand, &pszArguments, "Say"), S_OK);
    EXPECT_EQ(uCommand, Hash("skipped"));

    // A mood without a start, an unknown mood.
    EXPECT_EQ(ResourceGroupMoods::StartMood("Quiet", &uCommand, &pszArguments), E_FAIL);
    // Declared after the Quiet case, so it watches the unknown mood alone.
    AssertCatcher caught;
    EXPECT_EQ(ResourceGroupMoods::StartMood("Nobody", &uCommand, &pszArguments), E_FAIL);
    EXPECT_TRUE(caught.Saw("Could not find the group we were looking for"));
    // The second run of Happy stopped at its Say step with Smile still to come, so the cursor is
    // cleared here for the check in TearDown.
    ResourceGroupMoods::ClearCursor();
}
} // namespace
