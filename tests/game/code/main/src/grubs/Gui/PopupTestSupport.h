// The front end's pop-ups on test layouts: a fake pop-up animation whose
// clips run until a test ends them, text items drawn through nothing, and
// layout helpers for buttons (plain grids or menu buttons) with their labels.
#pragma once

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace PopupTest
{
// The one fake mesh's state: which clips exist, which one plays.
struct AnimState
{
    bool bCanMake = true;
    std::vector<std::string> clips = {"In", "Out"};
    std::vector<std::string> played;
    int32_t nPlaying = -1;
    int32_t nNext = 0;
    int32_t nMeshes = 0;
    Gui::Vector2 locator = {10.0f, 20.0f};
};
inline AnimState& Anim()
{
    static AnimState state;
    return state;
}

class FakeAnim : public FeAnimGraphics
{
public:
    FakeAnim() { ++Anim().nMeshes; }
    ~FakeAnim() override { --Anim().nMeshes; }
    bool PlayAnim(const char* pszClip, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        for (const std::string& clip : Anim().clips)
            if (clip == pszClip)
            {
                Anim().played.push_back(clip);
                Anim().nPlaying = *pnHandle = ++Anim().nNext;
                return true;
            }
        return false;
    }
    void StopAnims(int32_t nHandle) override
    {
        if (nHandle == Anim().nPlaying)
            Anim().nPlaying = -1;
    }
    bool IsPlaying(int32_t nHandle) override { return nHandle == Anim().nPlaying; }
    bool GetLocator(const char*, Gui::Transform* pOut) override
    {
        *pOut = Gui::Transform::Identity();
        pOut->SetTranslation(Anim().locator);
        return true;
    }
};

// The clip running now ends (seen at the next pump).
inline void EndClip()
{
    Anim().nPlaying = -1;
}

inline float CountCharacters(const char*, uint32_t uLength)
{
    return float(uLength);
}

// Installs the fakes for a test's lifetime.
struct Fakes
{
    Fakes()
    {
        Anim() = AnimState();
        FeSetAnimGraphicsFactory([](const char*) -> FeAnimGraphics* {
            return Anim().bCanMake ? new FakeAnim : nullptr;
        });
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return nullptr; });
        Gui::SetFlowMeasure(&CountCharacters);
    }
    ~Fakes()
    {
        FeSetAnimGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
        Gui::SetFlowMeasure(nullptr);
    }
};

// A text item with the colour and font size.
inline GuiTest::ItemSpec Text(const char* pszName, Gui::Colour colour = {255, 10, 20, 30}, uint8_t uSize = 15)
{
    GuiTest::ItemSpec spec = GuiTest::Item("TextItemImpl", pszName, 0x3, {200.0f, 20.0f});
    Gui::TextItemRecord record;
    record.uFontSize = uSize;
    record.aColour[0] = colour.a, record.aColour[1] = colour.r, record.aColour[2] = colour.g;
    record.aColour[3] = colour.b;
    record.Write(spec.extra);
    return spec;
}

// A button (a grid) with its "TextDescriptive" label and further children.
inline GuiTest::ItemSpec Button(const char* pszName, std::vector<GuiTest::ItemSpec> more = {},
                                Gui::Colour colour = {255, 10, 20, 30}, uint8_t uSize = 15)
{
    std::vector<GuiTest::ItemSpec> children = {Text("TextDescriptive", colour, uSize)};
    for (GuiTest::ItemSpec& child : more)
        children.push_back(child);
    return GuiTest::Item("GridItemImpl", pszName, 0x7, {100.0f, 20.0f}, children);
}

// A menu button: its body mesh (a look table name), its "TextDescriptive"
// label and further children. The caller registers the button kinds.
inline GuiTest::ItemSpec MenuButton(const char* pszName, const char* pszBody, std::vector<GuiTest::ItemSpec> more = {},
                                    Gui::Colour colour = {255, 10, 20, 30}, uint8_t uSize = 15)
{
    GuiTest::ItemSpec body = GuiTest::Item("MeshItemImpl", "BoxButton", 0x1, {100.0f, 20.0f});
    Gui::MeshItemRecord mesh;
    mesh.meshName = pszBody;
    mesh.Write(body.extra);
    std::vector<GuiTest::ItemSpec> children = {body};
    for (GuiTest::ItemSpec& child : more)
        children.push_back(child);
    GuiTest::ItemSpec spec = Button(pszName, children, colour, uSize);
    spec.pszKind = "FeButtonItemImpl";
    FeButtonItemRecord().Write(spec.extra);
    return spec;
}

// Without styles every character is 30 units wide (the standard font).
inline GuiTest::ItemSpec Flow(const char* pszName, Gui::Vector2 size = {2000.0f, 400.0f})
{
    GuiTest::ItemSpec spec = GuiTest::Item("FlowItemImpl", pszName, 0x3, size);
    spec.extra.U32(0);
    return spec;
}
} // namespace PopupTest
