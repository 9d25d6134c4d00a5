// The front end's tests: the GUI up with fake text and mesh instances, the
// front end's item classes and wiring installed (FeTestWiring.h), layouts
// written from tree text through the layout writer, and recorders of the
// scenery, sounds and audio groups.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeLayoutKinds.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FrontendUnit.h"
#include "support/AssertCatcher.h"

#include "FeTestWiring.h"

namespace FeTest
{
inline std::string Joined()
{
    std::string s;
    for (const std::string& line : Log())
        s += line + ";";
    return s;
}

// The items of a layout written from tree text, loaded as the layout file.
inline bool LoadTree(const std::string& text, bool bReversed = false)
{
    std::string error;
    const bool bLoaded = LoadTreeText(text, bReversed, &error);
    if (!error.empty())
        ADD_FAILURE() << error;
    return bLoaded;
}

// A screen form of one fragment with the children's text inside.
inline std::string Screen(const std::string& name, const std::string& contents, bool bDialog = false,
                          const std::string& children = "", const std::string& extra = "")
{
    return name + " FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n" + children + extra +
           "    overlay " + (bDialog ? "1" : "0") + "\n    contents " + contents +
           "\n    defaultItem -\n    origin -512 -288 0\n    angles 0 0\n    maxFragments 1\n"
           "    fragmentCount 1\n    edges 0 1024\n    fragments 0 0 -1500 0\n}\n";
}

inline std::string Panel(const std::string& name = "Panel", float x = 0.0f, float y = 0.0f)
{
    return "    " + name + " FeAnimMeshImpl at " + std::to_string(x) + " " + std::to_string(y) +
           " {\n        flags 0x3\n        size 400 200\n        modelWidth 1\n        modelHeight 1\n"
           "        mesh FE_Panel\n        firstAnim \"\"\n        panelClip1 \"\"\n        panelClip2 \"\"\n"
           "        panelTime1 0\n        panelTime2 0\n    }\n";
}

// The GUI and the front end's wiring, with the engine's side faked.
struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        Log().clear();
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        g_UiLock = 0;
        StartFrontEnd([](const char* pszEvent) { Log().push_back(pszEvent); },
                      {[](const char* psz) {
                           Log().push_back(std::string("load ") + psz);
                           return true;
                       },
                       [](const char* psz) {
                           Log().push_back(std::string("unload ") + psz);
                           return true;
                       }},
                      m_GuiConfig);
    }
    void TearDown() override
    {
        StopFrontEnd();
        g_UiLock = 0;
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    Gui::Object Main() const { return Gui::Object(Gui::GetMainItem().Get()); }
    int32_t m_nLive = 0;
    // A test that plays the GUI through the input channels sets the game's
    // configuration before SetUp.
    Gui::Config m_GuiConfig;
};
} // namespace FeTest
