// The GUI and the front end with the engine's side faked, for the front
// end's tests and its benchmark alike: no test framework in here, so that a
// benchmark can use it without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiLayoutTree.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeLayoutKinds.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FrontendUnit.h"

#include "../Gui/FeFakeGraphics.h"

namespace FeTest
{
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

// The items of a layout written from tree text, loaded as the layout file;
// a text that does not parse gives false and its error.
inline bool LoadTreeText(const std::string& text, bool bReversed, std::string* pError)
{
    Gui::LayoutTree tree;
    if (!Gui::ParseLayoutTree(text, FeAllLayoutKinds(), tree, *pError))
        return false;
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(tree.items, bReversed);
    return Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
}

// The GUI up with the fakes, the front end installed with its item classes,
// the sounds and audio groups going to the hooks given; the GUI's
// configuration names no channels unless a test gives the game's.
inline void StartFrontEnd(FeSoundHook pfnSound, const FeAudioGroupLinks& links,
                          const Gui::Config& config = Gui::Config())
{
    Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new NullText; });
    Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new NullMesh; });
    FeSetMeshBoxSource(&Box);
    Gui::Init(config);
    // The users start locked; the front end's stack takes its own locks.
    Gui::LockInputAllUsers(false);
    FeInstallFrontEnd();
    FeSetSoundHook(pfnSound);
    FeSetFormCameraSource(&FixedCamera);
    FeSetAudioGroupLinks(links);
    FeRegisterItemClasses();
}

// Everything StartFrontEnd set up let go again.
inline void StopFrontEnd()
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
}
} // namespace FeTest
