// The grub natives called from assembled scripts: their answers, every
// hook's failure text for bad indices, the equipment name, the facing
// enumerant, and the thunks without a grub manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GrubManTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/Trackable.h"

namespace
{
// What one Call leaves behind: whether the script ran past the native, and the text reported on
// the way. The tests read both, since a failing native shows itself by an unset mark as well as by
// its message.
struct Outcome
{
    bool bDone;
    std::string reports;
};

// Stands in for the gadget hooks and counts the requests to let go, so a test can tell a refused
// equipment request from one that was carried out.
class DeselectCounter : public GrubGadgetHooks
{
public:
    void Deselect() override { ++nDeselects; }
    int nDeselects = 0;
};

// Runs each native through a small assembled script, so the argument order, the stack clean-up and
// the failure path are tested along with the answer. Arguments are built by U, F, T and Rect, Call
// runs them, and Out fetches the answer.
class GrubManNativesTest : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        GrubMan::InstallNatives(true);
        // Two grubs for team 0 and one for team 1, so team 1, unit 0 is grub 2. The manager is
        // left to each test, because some need it absent or without grubs.
        BuildRound({2, 1});
    }
    void TearDown() override
    {
        GrubMan::InstallNatives(false);
        GrubManTest::Fixture::TearDown();
    }
    // Calls the native with the pushed arguments (nArgs slots, the first an
    // output of the given kind when pszOut) and marks the script done after
    // it: a failing native ends the script before the mark.
    Outcome Call(const char* pszNative, const std::string& pushes, uint32_t nArgs, const char* pszOut = nullptr)
    {
        // The script system starts anew for each call, so the module name "n" and the globals Out
        // and Done can be used again.
        Script::Term();
        // EXPECT rather than ASSERT: gtest's fatal checks return without a value, which a function
        // returning an Outcome cannot do.
        EXPECT_EQ(Script::Init(), S_OK);
        std::string source = std::string(".import ") + pszNative + "\n.export Out " + (pszOut ? pszOut : "u:0") +
                             "\n.export Done b:0\n" + pushes + "CallNative " + pszNative + "\n";
        // The output slot is pushed first and so lies beneath the arguments. Dropping nArgs - 1
        // slots brings it to the top for PopG: with the 5 slots of DistanceBetweenGrubs, SubSp 4
        // leaves the distance. With the output alone there is nothing to drop.
        if (pszOut)
            source += (nArgs > 1 ? "SubSp " + std::to_string(nArgs - 1) + "\n" : "") + "PopG Out\n";
        else if (nArgs > 0)
            source += "SubSp " + std::to_string(nArgs) + "\n";
        source += "PushTrue\nPopG Done\nHalt\n";
        EXPECT_EQ(ScriptTest::LoadSource("n", source), S_OK) << ScriptTest::AllReports();
        EXPECT_EQ(Script::Exec("n", nullptr), S_OK);
        // One Pump has to carry the script to its Halt or its failure, because the mark is read
        // straight after.
        Script::Pump();
        Outcome o{false, ScriptTest::AllReports()};
        Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&o.bDone);
        return o;
    }
    // The output global of the latest Call; read it before the next Call replaces it.
    static Script::Value Out() { return Script::FindGlobal(Script::Token::CalcHash("Out")); }
    static std::string U(uint32_t u) { return "PushU " + std::to_string(u) + "\n"; }
    static std::string F(float f) { return "PushF " + std::to_string(f) + "\n"; }
    // The text goes between the quotes unescaped, so it must not hold a quote itself.
    static std::string T(const char* psz) { return std::string("PushT \"") + psz + "\"\n"; }
    // Left, top, right, bottom, with y growing upwards: the top is the larger number, as in
    // Rect(-100, 100, 100, -100).
    static std::string Rect(float l, float t, float r, float b) { return F(l) + F(t) + F(r) + F(b); }

    struct HookCase
    {
        const char* pszNative;
        // The name that opens the failure text. For most natives this is the shared grub lookup
        // and not the native's own hook, since the lookup is what rejects the indices.
        const char* pszHook;
        std::string pushes;
        // Counts the output slot too: IsGrubInRect takes one output, two indices and four edges,
        // which makes 7. It must agree with the pushes, or Call would leave the stack unbalanced.
        uint32_t nArgs;
        const char* pszOut;
    };
    // Every hook that names one grub, with the team and unit given.
    static std::vector<HookCase> GrubCases(uint32_t uTeam, uint32_t uUnit)
    {
        const std::string g = U(uTeam) + U(uUnit);
        const std::string r = Rect(-100.0f, 100.0f, 100.0f, -100.0f);
        // DistanceBetweenGrubs gets a good first pair (0, 0) and the given pair second, so bad
        // indices are caught in its second grub.
        return {
            {"IsGrubInRect", "GrubMan::GetGrub", "PushFalse\n" + g + r, 7, "b:0"},
            {"ApplyGrubDamage", "GrubMan::GetGrub", g + U(5), 3, nullptr},
            {"SetGrubHealth", "GrubMan::GetGrub", g + U(5), 3, nullptr},
            {"GetGrubHealth", "GrubMan::GetGrub", "PushU0\n" + g, 3, "u:0"},
            {"PlayAnim", "GrubMan::GetGrub", g + T("Wave"), 3, nullptr},
            {"SetEmote", "GrubMan::GetGrub", g + T("Happy"), 3, nullptr},
            {"HideGrub", "GrubMan::GetGrub", g, 2, nullptr},
            {"ShowGrub", "GrubMan::GetGrub", "PushU0\n" + g + T("Left") + F(1.0f) + F(2.0f) + "PushFalse\n", 7, "u:0"},
            {"DistanceBetweenGrubs", "GrubMan::ScriptDistanceBetweenGrubsHook", "PushF0\n" + U(0) + U(0) + g, 5, "f:0.0"},
        };
    }
};
} // namespace

TEST_F(GrubManNativesTest, AnswersFromTheRoundsGrubs)
{
    StartManager();
    // Grubs 0, 1 of team 0 at x 0 and 10; grub 2 of team 1 at x 20.
    Outcome o = Call("DistanceBetweenGrubs", "PushF0\n" + U(0) + U(0) + U(1) + U(0), 5, "f:0.0");
    ASSERT_TRUE(o.bDone) << o.reports;
    float f = 0.0f;
    Out().GetFloat(&f);
    EXPECT_FLOAT_EQ(f, 20.0f);

    bool b = false;
    EXPECT_TRUE(Call("IsGrubInRect", "PushFalse\n" + U(0) + U(1) + Rect(5.0f, 1.0f, 15.0f, -1.0f), 7, "b:0").bDone);
    Out().GetBool(&b);
    EXPECT_TRUE(b);
    // On a corner the grub is outside.
    EXPECT_TRUE(Call("IsGrubInRect", "PushFalse\n" + U(0) + U(1) + Rect(10.0f, 1.0f, 15.0f, -1.0f), 7, "b:1").bDone);
    Out().GetBool(&b);
    EXPECT_FALSE(b);
    // The team comes after the rectangle here, while IsGrubInRect takes its indices before it.
    // Team 0 stands at 0 and 10, outside 15 to 25. Out starts as true, so a false answer must have
    // been stored by the script.
    EXPECT_TRUE(Call("IsTeamGrubInRect", "PushFalse\n" + Rect(15.0f, 1.0f, 25.0f, -1.0f) + U(0), 6, "b:1").bDone);
    Out().GetBool(&b);
    EXPECT_FALSE(b);
    // The same rectangle holds team 1's grub at 20, so the answer depends on the team asked for.
    EXPECT_TRUE(Call("IsTeamGrubInRect", "PushFalse\n" + Rect(15.0f, 1.0f, 25.0f, -1.0f) + U(1), 6, "b:0").bDone);
    Out().GetBool(&b);
    EXPECT_TRUE(b);

    uint32_t u = 0;
    EXPECT_TRUE(Call("SetGrubHealth", U(1) + U(0) + U(42), 3).bDone);
    EXPECT_TRUE(Call("GetGrubHealth", "PushU0\n" + U(1) + U(0), 3, "u:0").bDone);
    Out().GetUint(&u);
    EXPECT_EQ(u, 42u);
    // A grub without health stays without.
    Grub_(1)->SetHealth(0);
    EXPECT_TRUE(Call("SetGrubHealth", U(0) + U(1) + U(42), 3).bDone);
    EXPECT_EQ(Grub_(1)->GetHealth(), 0);
    EXPECT_TRUE(Call("ApplyGrubDamage", U(0) + U(0) + U(0xFFFFFFFFu), 3).bDone);
    EXPECT_TRUE(Call("PlayAnim", U(0) + U(0) + T("Wave"), 3).bDone);
    // The animation is kept as the word's dictionary identifier, not as text, so the comparison
    // looks the word up.
    EXPECT_EQ(TrackableRead::PeekUint32(Grub_(0)->GetHandle(), PropertyCode::Anim), Dictionary::Lookup("Wave"));
    EXPECT_TRUE(Call("SetEmote", U(0) + U(0) + T("Happy"), 3).bDone);
    EXPECT_EQ(TrackableRead::PeekUint32(Grub_(0)->GetHandle(), PropertyCode::Emot), Dictionary::Lookup("Happy"));
}

TEST_F(GrubManNativesTest, ShowGrubReadsTheFacingInAnyCase)
{
    StartManager();
    Outcome o = Call("ShowGrub", "PushU0\n" + U(0) + U(1) + T("rIGHT") + F(30.0f) + F(4.0f) + "PushFalse\n", 7, "u:0");
    ASSERT_TRUE(o.bDone) << o.reports;
    // Neither 99 here nor the global's starting 0 is the expected 1, so the value must come from
    // the native.
    uint32_t u = 99;
    Out().GetUint(&u);
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(Grub_(1)->GetFacing(), 1);

    o = Call("ShowGrub", "PushU0\n" + U(0) + U(0) + T("Up") + F(30.0f) + F(4.0f) + "PushFalse\n", 7, "u:7");
    EXPECT_FALSE(o.bDone);
    EXPECT_NE(o.reports.find("'Up' is not a valid enumerant"), std::string::npos) << o.reports;
}

TEST_F(GrubManNativesTest, ForceEquipNamesAnItemAndNeedsNoCurrentGrub)
{
    StartManager();
    Outcome o = Call("ForceEquip", T("NoSuchThing"), 1);
    EXPECT_FALSE(o.bDone);
    EXPECT_NE(o.reports.find("ScriptForceEquipHook : *** FAILURE ***\n\t...the identifier 'NoSuchThing' is not a valid "
                             "equipment name\n"),
              std::string::npos)
        << o.reports;
    // The name is taken from the equipment table, so the test does not depend on how item 7 is
    // spelled.
    const std::string item = static_cast<const char*>(EquipEnum::GetEquipName(7));
    ASSERT_EQ(m_pMan->GetCurrentGrub(), nullptr);
    o = Call("ForceEquip", T(item.c_str()), 1);
    EXPECT_TRUE(o.bDone) << o.reports;
}

TEST_F(GrubManNativesTest, ForcingAnItemOnTheActiveGrubMakesTheGadgetsLetGo)
{
    StartManager();
    DeselectCounter counter;
    GrubGadgetHooks* pOld = GrubGadgetHooks::Set(&counter);
    const std::string none = static_cast<const char*>(EquipEnum::GetEquipName(0));
    // A current grub that is not active refuses the request: nothing to let go.
    MakeCurrent(0, 1);
    m_pMan->SetCurrentGrub();
    Grub_(1)->SetActive(false);
    // A refused request is no script failure: the script still reaches its mark, and only the
    // counter shows that nothing happened.
    EXPECT_TRUE(Call("ForceEquip", T(none.c_str()), 1).bDone);
    EXPECT_EQ(counter.nDeselects, 0);
    Grub_(1)->SetActive(true);
    // Something other than 0 has to be pending, or the 0 expected below would prove nothing.
    Grub_(1)->GetData().m_PendingEquipment = 5;
    EXPECT_TRUE(Call("ForceEquip", T(none.c_str()), 1).bDone);
    EXPECT_EQ(counter.nDeselects, 1);
    EXPECT_EQ(Grub_(1)->GetPendingEquipment(), 0);
    // The counter is a local object, so the former hooks must be back before it goes out of scope.
    GrubGadgetHooks::Set(pOld);
}

TEST_F(GrubManNativesTest, EveryHookReportsItsFailures)
{
    StartManager();
    // Team 2 does not exist; team 1 has one unit.
    for (const auto& index : {std::pair<uint32_t, uint32_t>{2, 0}, {1, 1}})
        for (const HookCase& c : GrubCases(index.first, index.second))
        {
            Outcome o = Call(c.pszNative, c.pushes, c.nArgs, c.pszOut);
            EXPECT_FALSE(o.bDone) << c.pszNative;
            EXPECT_NE(o.reports.find(std::string(c.pszHook) + " : *** FAILURE ***\n\t...invalid team or unit index\n"),
                      std::string::npos)
                << c.pszNative << "\n"
                << o.reports;
        }
    // This native takes a team and no unit, so it is not among the grub cases and has a message of
    // its own.
    Outcome o = Call("IsTeamGrubInRect", "PushFalse\n" + Rect(0.0f, 1.0f, 1.0f, 0.0f) + U(2), 6, "b:0");
    EXPECT_NE(o.reports.find("GrubMan::IsTeamGrubInRect : *** FAILURE ***\n\t...invalid team index\n"), std::string::npos)
        << o.reports;

    // Without the team logic.
    Release(m_pTeams);
    // Indices 0, 0 are good in this round, which leaves the absent team logic as the only cause of
    // failure.
    for (const HookCase& c : GrubCases(0, 0))
    {
        o = Call(c.pszNative, c.pushes, c.nArgs, c.pszOut);
        EXPECT_FALSE(o.bDone) << c.pszNative;
        EXPECT_NE(o.reports.find(std::string(c.pszHook) + " : *** FAILURE ***\n\t...there is no TeamLogic instance\n"),
                  std::string::npos)
            << c.pszNative << "\n"
            << o.reports;
    }
    o = Call("IsTeamGrubInRect", "PushFalse\n" + Rect(0.0f, 1.0f, 1.0f, 0.0f) + U(0), 6, "b:0");
    EXPECT_NE(o.reports.find("GrubMan::IsTeamGrubInRect : *** FAILURE ***\n\t...there is no TeamLogic instance\n"),
              std::string::npos)
        << o.reports;
}

TEST_F(GrubManNativesTest, WithoutAGrubManagerTheThunksSaySo)
{
    const struct
    {
        const char* pszNative;
        const char* pszThunk;
    } aCases[] = {
        {"ForceEquip", "ScriptForceEquipHookThunk"},
        {"DistanceBetweenGrubs", "ScriptDistanceBetweenGrubsHookThunk"},
        {"IsTeamGrubInRect", "ScriptIsTeamGrubInRectHookThunk"},
        {"IsGrubInRect", "ScriptIsGrubInRectHookThunk"},
        {"ApplyGrubDamage", "ScriptApplyGrubDamageHookThunk"},
        {"SetGrubHealth", "ScriptSetGrubHealthHookThunk"},
        {"GetGrubHealth", "ScriptGetGrubHealthHookThunk"},
        {"PlayAnim", "ScriptPlayAnimHookThunk"},
        {"SetEmote", "ScriptSetEmoteHookThunk"},
        {"HideGrub", "ScriptHideGrubGrubHookThunk"},
        {"ShowGrub", "ScriptShowGrubHookThunk"},
    };
    for (const auto& c : aCases)
    {
        // No arguments are pushed: the thunk has to fail on the absent manager before it would
        // need them.
        Outcome o = Call(c.pszNative, "", 0);
        EXPECT_FALSE(o.bDone) << c.pszNative;
        // The thunks' reason follows the line break directly, while the hooks' texts have a tab
        // before it.
        EXPECT_NE(o.reports.find(std::string(c.pszThunk) + " : *** FAILURE ***\n...there is no GrubMan instance\n"),
                  std::string::npos)
            << c.pszNative << "\n"
            << o.reports;
    }
}

namespace
{
// A manager that has not made its grubs yet: the team and unit are good,
// but there is no grub behind them.
TEST_F(GrubManNativesTest, HooksOnAGrubNotYetMadeSayThereIsNone)
{
    // Made by hand instead of through StartManager, and no step is run, so the grub count is still
    // 0 when the natives are called.
    m_pMan = QorNewTask<GrubMan>();
    m_pTaskMan->AddChild(m_pRoot, m_pMan);
    ASSERT_EQ(m_pMan->GetNumGrubs(), 0u);
    // The index lookup succeeds here, so each hook reports under its own name. That is why these
    // names differ from those in GrubCases, which supplies only the arguments.
    const std::vector<std::pair<const char*, const char*>> aHooks = {
        {"IsGrubInRect", "GrubMan::IsGrubInRect"},
        {"ApplyGrubDamage", "GrubMan::ScriptApplyGrubDamageHook"},
        {"SetGrubHealth", "GrubMan::ScriptSetGrubHealthHook"},
        {"GetGrubHealth", "GrubMan::ScriptGetGrubHealthHook"},
        {"PlayAnim", "GrubMan::ScriptPlayAnimHook"},
        {"SetEmote", "GrubMan::ScriptSetEmoteHook"},
    };
    const std::vector<HookCase> cases = GrubCases(0, 0);
    for (const auto& [pszNative, pszHook] : aHooks)
    {
        // The name is copied into the lambda by an init capture because C++17 does not let a
        // structured binding be captured directly.
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [pszName = pszNative](const HookCase& k) { return std::string(k.pszNative) == pszName; });
        // Fatal, because the iterator is dereferenced next and the end iterator must not be.
        ASSERT_NE(c, cases.end()) << pszNative;
        const Outcome o = Call(c->pszNative, c->pushes, c->nArgs, c->pszOut);
        EXPECT_FALSE(o.bDone) << pszNative;
        EXPECT_NE(o.reports.find(std::string(pszHook) + " : *** FAILURE ***\n\t...there is no grub pointer\n"),
                  std::string::npos)
            << pszNative << "\n"
            << o.reports;
    }
}
} // namespace
