// A guest's random look over the data root's look groups: the draw picks
// among what the owner has unlocked (a locked hat is never worn, however
// the draw falls), a face attachment takes the one slot it covers and
// clears the other two, and with no look groups at all the look stays as
// it was.
#include <gtest/gtest.h>

#include <cstdint>

#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/matchsetup/GuestLook.h"
#include "script/Script.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

#ifdef QOR_DATA_ROOT

namespace
{
uint32_t g_uDraw = 0;
uint32_t Draw()
{
    return g_uDraw;
}

UserTeamAppearance Worn()
{
    UserTeamAppearance look;
    look.m_HeadAttachmentGID = "OldHat";
    look.m_EyesAttachmentGID = "OldGlasses";
    look.m_TrinketAttachmentGID = "OldTrinket";
    look.m_GravestoneGID = "OldStone";
    look.m_VictoryDanceAnimGID = "OldDance";
    look.m_SpeechBankGID = "OldVoice";
    return look;
}

class GuestLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Script::Init(), S_OK);
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
    }
    void TearDown() override
    {
        m_pGroups->Release();
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        Script::Term();
    }
    void LoadLooks()
    {
        for (const char* pszFile : {"GrubAttachments.txt", "GraveStones.txt", "VictoryDances.txt", "Speech.txt"})
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", pszFile);
    }
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
};
} // namespace

TEST_F(GuestLookTest, WithoutLookGroupsTheLookStays)
{
    UserTeamAppearance look = Worn();
    g_uDraw = 7;
    GuestLook::Choose(look, XPlatform::Gamer(), &Draw);
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        EXPECT_EQ(std::string(look.Name(u)), std::string(Worn().Name(u))) << u;
}

TEST_F(GuestLookTest, TheDrawPicksAmongTheUnlockedAndAFaceTakesItsOneSlot)
{
    LoadLooks();
    struct Case
    {
        uint32_t uDraw;
        const char *pszHead, *pszEyes, *pszMouth;
    };
    // The unlocked faces in row order: Hat01, Glasses01, Face01 (Hat02
    // wants a criterion nobody here has); the fourth draw comes round to
    // the first again rather than to the locked hat.
    for (const Case& c : {Case{0, "Hat01", "", ""}, Case{1, "", "Glasses01", ""}, Case{2, "", "", "Face01"},
                          Case{3, "Hat01", "", ""}})
    {
        SCOPED_TRACE(c.uDraw);
        UserTeamAppearance look = Worn();
        g_uDraw = c.uDraw;
        GuestLook::Choose(look, XPlatform::Gamer(), &Draw);
        EXPECT_EQ(std::string(look.m_HeadAttachmentGID), c.pszHead);
        EXPECT_EQ(std::string(look.m_EyesAttachmentGID), c.pszEyes);
        EXPECT_EQ(std::string(look.m_MouthAttachmentGID), c.pszMouth);
        // Every other kind took an unlocked entry of its own group.
        for (const XString* pName : {&look.m_TrinketAttachmentGID, &look.m_GravestoneGID, &look.m_VictoryDanceAnimGID,
                                     &look.m_SpeechBankGID})
            EXPECT_NE(std::string(*pName).rfind("Old", 0), 0u) << *pName;
        EXPECT_NE(std::string(look.m_HeadAttachmentGID), "Hat02");
    }
}

#endif
