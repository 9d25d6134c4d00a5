// The local players' pages and gamers through the bridge: the user manager
// sends its controller reports through the portal, takes pad bindings from
// the matron's inbox and finds its gamers among the portal's.
#include <gtest/gtest.h>

#include <string>

#include "game/code/main/src/grubs/Platform/PlatformTestGame.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformLinks.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"

namespace PlatformTest
{
namespace
{
struct UserManBridge : RecordedBridge
{
    UserManPlatform* pPlatform = Platform::GetUserManPlatform();

    void SetUp() override
    {
        RecordedBridge::SetUp();
        Platform::InstallLinks();
    }
    void TearDown() override
    {
        UserMan::ClearPadBindings();
        Platform::RemoveLinks();
        RecordedBridge::TearDown();
    }
    // The "ControllerConnection" pages sent to the target since the last call.
    std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> Connections()
    {
        std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> pages;
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = p.Next(); page; page = p.Next())
            if (page->GetFormCode() == XPlatform::HashName("ControllerConnection"))
                pages.push_back(page);
        return pages;
    }
};
} // namespace

TEST_F(UserManBridge, ControllerReportsGoOutThroughThePortal)
{
    XPlatform::Handle<XPlatform::DataPageImpl> page = pPlatform->CreatePage("ControllerConnection");
    ASSERT_TRUE(page);
    // Every field the user manager writes is in the form.
    EXPECT_EQ(page->SetUint64("GamerCode", 77), XPlatform::kResult_Success);
    EXPECT_EQ(page->SetBool("Connected", true), XPlatform::kResult_Success);
    EXPECT_EQ(page->SetBool("Reassigned", false), XPlatform::kResult_Success);
    EXPECT_EQ(page->SetSint32("Arg", -1), XPlatform::kResult_Success);
    AssertCatcher catcher;
    pPlatform->Send(page);
    EXPECT_FALSE(page) << "the send takes the page";
    // The portal stamps its ticket on the page: the form has the field (a
    // player leaving at the game's end reported a fault for want of it).
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : std::string());
    Frames(1);
    const auto sent = Connections();
    ASSERT_EQ(sent.size(), 1u);
    uint64_t uCode = 0;
    EXPECT_EQ(sent[0]->GetUint64("GamerCode", uCode), XPlatform::kResult_Success);
    EXPECT_EQ(uCode, 77u);
    EXPECT_FALSE(pPlatform->CreatePage("NoSuchForm"));
}

TEST_F(UserManBridge, PadBindingsComeFromTheMatronsInbox)
{
    XPlatform::Handle<XPlatform::DataPageImpl> page = Post("TEMPORARY_PadBinding");
    ASSERT_TRUE(page);
    page->MustSetUint64("GamerCode", 42);
    page->MustSetText("Operation", "Insert");
    page->MustSetUint32("PadIndex", 3);
    page->MustSetBool("InvitePending", false);
    UserMan::HandlePadBinding();
    ASSERT_EQ(UserMan::GetPadBindings().size(), 1u);
    EXPECT_EQ(UserMan::GetPadBindings()[0].uGamerCode, 42u);
    EXPECT_EQ(UserMan::GetPadBindings()[0].nPad, 3);
    XPlatform::Handle<XPlatform::DataPageImpl> none;
    EXPECT_FALSE(pPlatform->Receive("TEMPORARY_PadBinding", none)) << "the page was taken once";
}

TEST_F(UserManBridge, GamersAreThePortals)
{
    ASSERT_TRUE(p.Insert(501, 1, "First"));
    ASSERT_TRUE(p.Insert(502, 2, "Second"));
    Frames(1);
    const XtsVector<XPlatform::Gamer> portal = Platform::GetPortal().GetGamers();
    const std::vector<XPlatform::Handle<XPlatform::GamerImpl>> gamers = pPlatform->GetGamers();
    ASSERT_EQ(gamers.size(), portal.GetTailSize());
    ASSERT_EQ(gamers.size(), 2u);
    for (uint32_t i = 0; i < gamers.size(); ++i)
        EXPECT_EQ(gamers[i].Get(), portal[i].Get());
}

// Text fields stop editing while the invitation the bridge accepted waits.
TEST_F(UserManBridge, TextFieldsAskTheBridgeForAWaitingInvitation)
{
    ASSERT_EQ(Gui::GetTextEditHooks().pfnIsInviteReady, &Platform::IsInviteAccepted);
    Platform::RemoveLinks();
    EXPECT_EQ(Gui::GetTextEditHooks().pfnIsInviteReady, nullptr);
    Platform::InstallLinks();
}

// Without a bridge the user manager's side answers as a closed platform.
TEST(UserManBridgeClosed, NoServicesGiveNoPagesAndNoGamers)
{
    UserManPlatform* pPlatform = Platform::GetUserManPlatform();
    EXPECT_FALSE(pPlatform->CreatePage("ControllerConnection"));
    XPlatform::Handle<XPlatform::DataPageImpl> page;
    EXPECT_FALSE(pPlatform->Receive("TEMPORARY_PadBinding", page));
    EXPECT_TRUE(pPlatform->GetGamers().empty());
}
} // namespace PlatformTest
