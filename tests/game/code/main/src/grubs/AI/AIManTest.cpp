// The computer player's manager: made by its class name, the character
// levels it caches per team, and the two script rows it serves while it
// lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/AI/AIIds.h"
#include "grubs/AI/AIMan.h"
#include "grubs/Match/MatchSpec.h"
#include "script/Script.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"

namespace
{
// The round makes the manager by its class name and keeps it as a task
// child; without a processor its update asks for the next step at once.
TEST(AIMan, IsMadeByItsClassAsATaskChild)
{
    const QorClass* pClass = QorGetRezur()->ResolveClassByName("AIMan");
    ASSERT_NE(pClass, nullptr);
    ASSERT_NE(pClass->GetClassGuid(), nullptr);
    EXPECT_EQ(std::memcmp(pClass->GetClassGuid(), &CLSID_AIMan, sizeof(GUID)), 0);
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(*pClass->GetClassGuid());
    ASSERT_NE(pUnknown, nullptr);
    TaskObject* pObject = dynamic_cast<TaskObject*>(pUnknown);
    ASSERT_NE(pObject, nullptr);
    EXPECT_STREQ(pObject->GetClass()->GetClassName(), "AIMan");
    EXPECT_EQ(AIMan::GetInstance(), pObject);
    EXPECT_EQ(pObject->LogicalUpdate(0), 33);
    pObject->AddRef();
    pObject->Release();
    EXPECT_EQ(AIMan::GetInstance(), nullptr);
}

class AIManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Script::Init(), S_OK);
        MatchSpecBuild::Fill(2, 1, 1, 6, false);
        AIMan::InstallNatives(true);
    }
    void TearDown() override
    {
        if (m_pAi)
            m_pAi->Release();
        AIMan::InstallNatives(false);
        MatchSpec::ResetForTests();
        Script::Term();
    }
    void Make()
    {
        m_pAi = QorNewTask<AIMan>();
        m_pAi->AddRef();
    }
    // Calls the row with the pushed arguments; true when the script went
    // on after it (a failing native ends the script).
    bool Call(const char* pszNative, const std::string& pushes, uint32_t nArgs, std::string* pReports)
    {
        Script::Term();
        EXPECT_EQ(Script::Init(), S_OK);
        const std::string source = std::string(".import ") + pszNative + "\n.export Done b:0\n" + pushes +
                                   "CallNative " + pszNative + "\nSubSp " + std::to_string(nArgs) +
                                   "\nPushTrue\nPopG Done\nHalt\n";
        EXPECT_EQ(ScriptTest::LoadSource("n", source), S_OK) << ScriptTest::AllReports();
        EXPECT_EQ(Script::Exec("n", nullptr), S_OK);
        Script::Pump();
        bool bDone = false;
        Script::FindGlobal(Script::Token::CalcHash("Done")).GetBool(&bDone);
        *pReports = ScriptTest::AllReports();
        return bDone;
    }
    static std::string Weapon(const char* pszName) { return "PushU 1\nPushU 0\nPushT \"" + std::string(pszName) + "\"\n"; }
    static std::string Target() { return "PushU 1\nPushU 0\nPushU 0\nPushU 0\n"; }

    AIMan* m_pAi = nullptr;
};
} // namespace

TEST_F(AIManTest, CharacterNamesGiveLevelsLookedUpOncePerTeam)
{
    struct Case
    {
        const char* pszName;
        int32_t nLevel;
    };
    const Case cases[] = {{"Rookie", 0},   {"Cadet", 1},  {"Veteran", 2}, {"Marksman", 3},
                          {"Mastermind", 4}, {"rookie", 2}, {"Normal", 2},  {"", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(AIMan::LevelFromName(c.pszName), c.nLevel) << c.pszName;

    Make();
    MatchSpec::SetTeamCpuCharacter(1, "Marksman");
    EXPECT_EQ(m_pAi->GetTeamCpuLevel(1), 3);
    MatchSpec::SetTeamCpuCharacter(1, "Rookie");
    EXPECT_EQ(m_pAi->GetTeamCpuLevel(1), 3);
    // A new round's manager looks again.
    m_pAi->Initialise();
    EXPECT_EQ(m_pAi->GetTeamCpuLevel(1), 0);
    m_pAi->Shutdown();
}

TEST_F(AIManTest, ScriptRowsCheckTheirArgumentsWhileAManagerLives)
{
    std::string reports;
    // No manager: the rows say so and fail.
    EXPECT_FALSE(Call("SetAIGrubPreferredWeapon", Weapon("Bazooka"), 3, &reports));
    EXPECT_NE(reports.find("ScriptSetGrubPreferredWeaponHookThunk : *** FAILURE ***\n...there is no AIMan instance"),
              std::string::npos)
        << reports;
    EXPECT_FALSE(Call("SetAIGrubPreferredTarget", Target(), 4, &reports));
    EXPECT_NE(reports.find("ScriptSetGrubPreferredTargetHookThunk : *** FAILURE ***\n...there is no AIMan instance"),
              std::string::npos)
        << reports;

    Make();
    EXPECT_TRUE(Call("SetAIGrubPreferredWeapon", Weapon("bazooka"), 3, &reports)) << reports;
    EXPECT_TRUE(Call("SetAIGrubPreferredTarget", Target(), 4, &reports)) << reports;
    EXPECT_FALSE(Call("SetAIGrubPreferredWeapon", Weapon("Scatter"), 3, &reports));
    EXPECT_NE(reports.find("AIMan::SetGrubPreferredWeapon : *** FAILURE ***\n\t...the identifier 'Scatter' is not a "
                           "valid equip name"),
              std::string::npos)
        << reports;
}
