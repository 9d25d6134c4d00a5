// Two small front-end buttons on the plain button base: the item button,
// whose 3-D item mesh ("Item") turns to face the viewer and wobbles while
// highlighted, and the text button with its "Title" text.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

// A mesh resource's bounding sphere (centre x, y, z and radius); false when
// the mesh is unknown. The resource manager's meshes by default.
typedef bool (*FeMeshSphereSource)(const char* pszMesh, float afSphere[4]);
void FeSetMeshSphereSource(FeMeshSphereSource pfnSource);

class FeItemButton : public FeBaseButtonImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeItemButton");
    // Pumps of one wobble, and its swing either way in degrees.
    static constexpr int32_t kWobblePumps = 66;
    static constexpr float kWobbleDegrees = 30.0f;

    explicit FeItemButton(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeBaseButtonImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void ApplyLooks() override;
    void OnPump() override;
    void OnFocusEnter(uint32_t uUser) override;
    void OnFocusLeave(uint32_t uUser) override;

    float GetSpinAngle() const { return m_SpinAngle; }
    int32_t GetWobbleCounter() const { return m_WobbleCounter; }
    uint32_t GetItemValue() const { return m_ItemValue; }
    const Gui::Text& GetItemName() const { return m_ItemName; }

    static bool Register();

private:
    uint32_t m_ItemValue = 0; // for the screens
    Gui::Text m_ItemName;     // for the screens
    float m_SpinAngle = 0.0f;
    int32_t m_WobbleCounter = 0;
};

class FeTextButton : public FeBaseButtonImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeTextButton");

    explicit FeTextButton(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeBaseButtonImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void ApplyLooks() override;
    virtual void ShowBigText();
    virtual void ShowNormalText();

    uint8_t GetTitleSize() const { return m_TitleSize; }
    const Gui::Colour& GetTitleColour() const { return m_TitleColour; }

    static bool Register();

private:
    uint8_t m_TitleSize = 0;
    Gui::Colour m_TitleColour;
};
