// The game program's match in its real window: the application linked as
// the program is, started headless (SDL's offscreen window over Mesa) on a
// copy of the generated data root, plays the first turns of the scripted
// match, whose third fires a bazooka. Every shell leaves from its grub's
// generated launch point: the drops are heard on their way to the payloads
// and compared with what the round's grub statistics read from the launch
// data for the item, the grub's class, its facing and the shell's aim.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameMain.h"
#include "qorhelp/XCmdLine.h"
#include "support/HeadlessGame.h"
#include "support/OwnProcess.h"
#include "support/ScriptedMatch.h"
#include "support/TempDir.h"
#include "support/TempUserData.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"

namespace
{
using namespace ScriptedMatch;

// The bazooka's turn (the third, counted from 0 as 2).
constexpr uint32_t kBazookaTurn = 2;

// A drop heard on its way to the payloads, with the item and the firing
// grub's position the gadget gave with it.
struct HeardDrop
{
    int32_t nEquip = -1;
    int32_t nGrub = -1;
    int32_t nFacing = 0;
    float afOwner[2] = {};
    float afPosition[2] = {};
    float afRotation[2] = {};
    // What the launch data give at the aim whose direction is nearest the
    // shell's (the item may add a small random turn to its aim), and how
    // far that direction is from the shell's; false without the round's
    // grub statistics.
    bool bLaunchData = false;
    float afLaunchOffset[2] = {};
    float fDirectionError = 0.0f;
};

// Searches the item's launch data over the aim fractions -1 to 1.
void FindLaunchData(HeardDrop& rHeard)
{
    const GrubStats* pStats = GrubStats::FindInstance();
    const float fLength = std::hypot(rHeard.afRotation[0], rHeard.afRotation[1]);
    if (!pStats || rHeard.nEquip < 0 || fLength <= 0.0f)
        return;
    float fBest = 1.0e9f;
    for (int32_t n = -900; n <= 900; ++n)
    {
        float afDirection[3] = {}, afOffset[3] = {};
        pStats->GetLaunchPoint(afDirection, rHeard.nGrub, rHeard.nEquip, rHeard.nFacing, n / 900.0f, afOffset);
        const float fDirection = std::hypot(afDirection[0], afDirection[1]);
        if (fDirection <= 0.0f)
            continue;
        const float fError = std::hypot(afDirection[0] / fDirection - rHeard.afRotation[0] / fLength,
                                        afDirection[1] / fDirection - rHeard.afRotation[1] / fLength);
        if (fError < fBest)
        {
            fBest = fError;
            rHeard.afLaunchOffset[0] = afOffset[0];
            rHeard.afLaunchOffset[1] = afOffset[1];
        }
    }
    rHeard.bLaunchData = fBest < 1.0e9f;
    rHeard.fDirectionError = fBest;
}

class DropListener : public PayloadDropHooks
{
public:
    PayloadDropHooks* m_pNext = nullptr;
    std::vector<HeardDrop> m_Drops;

    bool GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY) override
    {
        m_nEquip = EquipID;
        m_afOwner[0] = fOwnerX;
        m_afOwner[1] = fOwnerY;
        return Next().GetPayloadCollision(EquipID, rDrop, fOwnerX, fOwnerY);
    }
    bool Drop(const PayloadDrop& rDrop) override
    {
        HeardDrop heard;
        heard.nEquip = m_nEquip;
        heard.nGrub = rDrop.m_GrubId;
        heard.nFacing = rDrop.m_Facing;
        heard.afOwner[0] = m_afOwner[0];
        heard.afOwner[1] = m_afOwner[1];
        heard.afPosition[0] = rDrop.m_Position[0];
        heard.afPosition[1] = rDrop.m_Position[1];
        heard.afRotation[0] = rDrop.m_Rotation[0];
        heard.afRotation[1] = rDrop.m_Rotation[1];
        FindLaunchData(heard);
        m_Drops.push_back(heard);
        m_nEquip = -1;
        return Next().Drop(rDrop);
    }

private:
    PayloadDropHooks& Next() { return m_pNext ? *m_pNext : m_Default; }
    PayloadDropHooks m_Default;
    int32_t m_nEquip = -1;
    float m_afOwner[2] = {};
};

// The program's application: once the match runs it listens to the drops.
class MatchApp : public GameApp
{
public:
    DropListener m_Listener;
    bool m_bListening = false;

    void Frame(uint32_t uElapsed) override
    {
        GameApp::Frame(uElapsed);
        GameFlow* pFlow = GameFlow::GetInstance();
        if (!m_bListening && pFlow && std::string(pFlow->GetStepName()) == "GameFlow::StepMatchRunning")
        {
            m_Listener.m_pNext = PayloadSeam::SetHooks(&m_Listener);
            m_bListening = true;
        }
    }

    void StopListening()
    {
        if (m_bListening && &PayloadSeam::GetHooks() == &m_Listener)
            PayloadSeam::SetHooks(m_Listener.m_pNext);
        m_bListening = false;
    }
};
} // namespace

TEST(MatchWindow, EveryShellLeavesFromItsGrubsGeneratedLaunchPoint)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "matches of the game program take too long under the address sanitizer";
#endif
    TempDir root;
    if (!CopyDataRootWithoutLegalFloor(QOR_DATA_ROOT, root.Path()))
        GTEST_SKIP() << "this build generates no data root";
    ASSERT_TRUE(AskForMatch(root.Path(), InputScript(1, true), "    ShowMovies = 0;\n", kBazookaTurn + 1));
    ExpectInOwnProcess([&] {
        TempUserData xdg;
        TempDir user;
        RegisterAllClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
        ASSERT_EQ(chdir(root.Path().c_str()), 0);
        GameApp::SetAnalyticsEnabled(false);
        const std::string userData = "/USERDATA:" + user.Path().string();
        const char* const args[] = {userData.c_str()};
        XCmdLine cmdLine;
        cmdLine.SetArgs(1, args);
        SetCommandLinePtr(&cmdLine);
        std::vector<HeardDrop> drops;
        {
            MatchApp app;
            ASSERT_EQ(app.Start("Zarvik"), S_OK);
            app.Run();
            app.StopListening();
            drops = app.m_Listener.m_Drops;
            app.Stop();
        }
        SetCommandLinePtr(nullptr);
        QorEngineShutdown();

        // The third turn's shell at least.
        ASSERT_FALSE(drops.empty());
        for (const HeardDrop& d : drops)
        {
            const float dx = d.afPosition[0] - d.afOwner[0], dy = d.afPosition[1] - d.afOwner[1];
            ASSERT_TRUE(d.bLaunchData) << "no launch data for item " << d.nEquip;
            // The launch data put the shell off the grub's centre, and the
            // shell left there.
            EXPECT_GT(std::hypot(d.afLaunchOffset[0], d.afLaunchOffset[1]), 1.0f) << d.nEquip;
            EXPECT_LT(d.fDirectionError, 0.1f) << d.nEquip;
            EXPECT_NEAR(dx, d.afLaunchOffset[0], 0.25f) << d.nEquip;
            EXPECT_NEAR(dy, d.afLaunchOffset[1], 0.25f) << d.nEquip;
        }
    });
}
