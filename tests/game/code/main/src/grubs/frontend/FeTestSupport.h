// The front end's tests: the GUI up with fake text and mesh instances, the
// front end's item classes and wiring installed, layouts written from tree
// text through the layout writer, and recorders of the scenery, sounds and
// audio groups.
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

namespace FeTest
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string Joined()
{
    std::string s;
    for (const std::string& line : Log())
        s += line + ";";
    return s;
}

struct NullText : Gui::TextGraphics
{
    void SetText(const char*) override {}
    float GetTextWidth() override { return 10.0f; }
    void SetJustification(int32_t) override {}
    void SetOn(bool) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Gui::Colour&) override {}
    void SetGradient(const Gui::Colour&, const Gui::Colour&) override {}
    void SetBackColour(const Gui::Colour&) override {}
    float Scroll(float, float) override { return -1.0f; }
    void Place(int32_t, const Gui::Transform& world, float) override { m_World = world; }
    Gui::Transform m_World;
};

struct NullMesh : Gui::MeshGraphics
{
    void SetOn(bool) override {}
    int32_t FindAnim(const char*) override { return -1; }
    bool PlayAnim(const char*, uint8_t, float, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        return false;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return true; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t, const XMatrix43f&) override {}
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char*, const char*, const float*, uint32_t) override
    {
        return Gui::kShaderValue_NoShader;
    }
};

// Every mesh 100 wide and 50 high.
inline bool Box(const char*, float afBox[6])
{
    const float af[6] = {-50.0f, -25.0f, 0.0f, 50.0f, 25.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        afBox[i] = af[i];
    return true;
}

// The scene's camera point the forms are placed from.
inline void FixedCamera(float afPosition[3])
{
    afPosition[0] = 256.0f, afPosition[1] = 144.0f, afPosition[2] = 750.0f;
}

// The items of a layout written from tree text, loaded as the layout file.
inline bool LoadTree(const std::string& text, bool bReversed = false)
{
    Gui::LayoutTree tree;
    std::string error;
    if (!Gui::ParseLayoutTree(text, FeAllLayoutKinds(), tree, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(tree.items, bReversed);
    return Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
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
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new NullText; });
        Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new NullMesh; });
        FeSetMeshBoxSource(&Box);
        Gui::Init(Gui::Config());
        // The users start locked; the tests watch the stack's own locks.
        Gui::LockInputAllUsers(false);
        FeInstallFrontEnd();
        FeSetSoundHook([](const char* pszEvent) { Log().push_back(pszEvent); });
        FeSetFormCameraSource(&FixedCamera);
        FeSetAudioGroupLinks({[](const char* psz) {
                                  Log().push_back(std::string("load ") + psz);
                                  return true;
                              },
                              [](const char* psz) {
                                  Log().push_back(std::string("unload ") + psz);
                                  return true;
                              }});
        FeRegisterItemClasses();
    }
    void TearDown() override
    {
        FeLeave();
        FeClearScreens();
        FeResetAnimations();
        FeRemoveFrontEnd();
        FeUnregisterItemClasses();
        FeSetAudioGroupLinks({});
        FeSetFormCameraSource(nullptr);
        FeSetMeshBoxSource(nullptr);
        // The kill queue's last items go.
        Gui::Update();
        Gui::Done();
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
        g_UiLock = 0;
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    Gui::Object Main() const { return Gui::Object(Gui::GetMainItem().Get()); }
    int32_t m_nLive = 0;
};
} // namespace FeTest
