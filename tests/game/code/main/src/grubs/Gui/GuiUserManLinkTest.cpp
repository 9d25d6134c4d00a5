// The user manager reaches the GUI through the link the GUI's unit installs:
// a local player's item comes from the layout file by its name.
#include "GuiTestSupport.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiUserManLink.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

namespace
{
using GuiUserManLinkTest = GuiTest::CoreFixture;
} // namespace

// Start order is script data, input, user manager, then the link; the end takes the link down
// first and the script data last, so whatever the link reaches is still up while it is installed.
TEST_F(GuiUserManLinkTest, PeepItemsComeFromTheLayoutByName)
{
    Script::Datum::Init();
    InputSystem::Init();
    UserMan::Init();
    ASSERT_EQ(Gui::UserManLinkStart(), 0);
    EXPECT_EQ(UserMan::GetGuiLink().pfnLookupText, &Gui::LookupText);
    EXPECT_NE(UserMan::GetGuiLink().pfnSetInput, nullptr);
    EXPECT_NE(UserMan::GetGuiLink().pfnEnableUser, nullptr);
    // Two named entries are loaded so that the name check below tells which one was picked, not
    // just that some item came back.
    ASSERT_TRUE(GuiTest::LoadLayout({{"DigiMesh0", GuiTest::Item("BaseItemImpl", "DigiMesh0")},
                                     {"DigiMeshPC", GuiTest::Item("BaseItemImpl", "DigiMeshPC")}}));
    const uint32_t uPeep = UserMan::AddPeep();
    ASSERT_LT(uPeep, UserMan::kMaxPeeps);
    {
        // The inner scope drops this handle before the link stops and the layout library is freed.
        Gui::BaseItem item;
        UserMan::CreatePeepItem(uPeep, item);
        ASSERT_TRUE(item.Get());
        EXPECT_EQ(item.Get()->GetName(), Gui::Hash::Of("DigiMesh0"));
    }
    Gui::UserManLinkStop();
    EXPECT_EQ(UserMan::GetGuiLink().pfnCreateItem, nullptr);
    UserMan::Term();
    InputSystem::Clear();
    Gui::DataLibImplFree();
    Script::Datum::Term();
}
