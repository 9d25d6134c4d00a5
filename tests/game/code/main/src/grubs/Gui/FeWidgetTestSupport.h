// Fakes for the front end's widget tests: text instances and mesh instances
// that log what reaches them (FeFakeGraphics.h), mesh boxes of fixed size, a
// sound log, and layout records of buttons with named children.
#pragma once

#include <string>
#include <vector>

#include "FeFakeGraphics.h"
#include "GuiTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace FeTest
{
// Every mesh 4 wide, 2 high and 0.5 deep.
inline bool Box(const char*, float afBox[6])
{
    const float af[6] = {-2.0f, -1.0f, 0.0f, 2.0f, 1.0f, 0.5f};
    for (int i = 0; i < 6; ++i)
        afBox[i] = af[i];
    return true;
}

inline Gui::LayoutItem MeshChild(const char* pszName, const char* pszMesh, Gui::Vector2 size = {40.0f, 20.0f})
{
    Gui::LayoutItem mesh = Gui::MakeLayoutItem("MeshItemImpl", pszName, 0x1, size);
    Gui::MeshItemRecord record;
    record.meshName = pszMesh;
    record.Write(mesh.extra);
    return mesh;
}

inline Gui::LayoutItem TextChild(const char* pszName, uint8_t uSize = 15, Gui::Colour colour = {255, 1, 2, 3})
{
    Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", pszName, 0x1, {40.0f, 10.0f});
    Gui::TextItemRecord record;
    record.uFontSize = uSize;
    const uint8_t aColour[4] = {colour.a, colour.r, colour.g, colour.b};
    std::copy(aColour, aColour + 4, record.aColour);
    std::copy(aColour, aColour + 4, record.aColour2);
    record.Write(text.extra);
    return text;
}

// A button of the kind with the children at the origin; the kind's own
// fields are added to extra by the caller.
inline Gui::LayoutItem ButtonOf(const char* pszKind, std::vector<Gui::LayoutItem> children)
{
    Gui::LayoutItem button = Gui::MakeLayoutItem(pszKind, "Button", 0x7, {40.0f, 20.0f});
    button.children = std::move(children);
    for (size_t i = 0; i < button.children.size(); ++i)
    {
        button.positions.push_back({0.0f, 0.0f});
        button.rotations.push_back(0.0f);
    }
    return button;
}

// Fakes installed, the GUI started, the kind registered by the caller.
struct Fixture : GuiTest::CoreFixture
{
    void SetUp() override
    {
        Log().clear();
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new NullText; });
        Gui::SetMeshGraphicsFactory([](const char* pszMesh) -> Gui::MeshGraphics* { return new LoggingMesh(pszMesh); });
        FeSetMeshBoxSource(&Box);
        FeSetSoundHook([](const char* pszEvent) { Log().push_back(pszEvent); });
        CoreFixture::SetUp();
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        FeSetSoundHook(nullptr);
        FeSetMeshBoxSource(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
    }
    // The item "Button" from a layout holding it, shown in the main item.
    template <class T> T* Make(const Gui::LayoutItem& button)
    {
        EXPECT_TRUE(GuiTest::LoadLayout({{"Button", button}}));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Button"));
        auto* p = Gui::Cast<T>(item.Get());
        if (p)
            Gui::GetMainItem()->AddChild(p);
        return p;
    }
    template <class T> static T* Child(Gui::ListItemImpl* p, const char* pszName)
    {
        return Gui::Cast<T>(p->FindChild(Gui::Hash(pszName)));
    }
};
} // namespace FeTest
