// One cell of the weapon panel: the icon of an equipment item (one shared
// icon mesh "BoxItem" whose shader "FE_IconList" picks the picture by
// number and can grey it), its ammunition ("TextAmmo") and delay in turns
// ("TextDelay"), and a label of ammunition, name and delay as its help
// text. Six view modes decide what shows and whether a click activates it.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeButtonItemImpl.h"

namespace Gui
{
class MeshItemImpl;
}

// In the high byte of the item flags: the icon shader still has to be told
// the equipment's icon number.
inline constexpr uint32_t kGadgetFlag_IconPending = 1u << 25;

// The icon number of each equipment index; kfNullIcon: none.
inline constexpr float kfNullIcon = 64.0f;
extern const float g_IconNumbers[61];

class GadgetButton : public FeBaseButtonImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("GadgetButton");
    static constexpr uint32_t kUnlimited = 255;
    enum IconState : int32_t
    {
        kIcon_Plain = 0,
        kIcon_Available = 1,
        kIcon_Highlighted = 2,
    };

    explicit GadgetButton(Gui::Data& reader);
    ~GadgetButton() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeBaseButtonImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void ApplyLooks() override;
    void OnClick(uint32_t uUser) override;
    void OnFocusEnter(uint32_t uUser) override;
    void OnFocusLeave(uint32_t uUser) override;
    // Icon, texts and glow above the body: the screen's second pass.
    virtual int32_t LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world);

    void SetEquipment(uint32_t eGadget, uint32_t uAmmo, uint32_t uDelay);
    void SetViewMode(int32_t nMode, bool bNameOnly);
    void SetIconState(int32_t nState);
    void UpdateLabel(bool bShow);

    uint32_t GetGadget() const { return m_eGadgetID; }
    int32_t GetViewMode() const { return m_ViewMode; }
    int32_t GetIconState() const { return m_IconState; }
    float GetGreyscale() const { return m_Greyscale; }
    const FeButtonItemImpl::LookRecord& GetLook(int32_t n) const { return m_Looks[n]; }
    Gui::MeshItemImpl* GetGlow() const { return m_Glow; }

    // "GadgetButton" as a GUI type; false when already there.
    static bool Register();

private:
    Gui::MeshItemImpl* FindMesh(const char* pszName) const;
    void Show(const char* pszChild, bool bShow);
    // A screen mode for the overlay or the body when the look has depth
    // and the body an instance; false when none was pushed.
    bool PushDepthMode(bool bOverlay);

    uint32_t m_eGadgetID = 0;
    uint32_t m_Ammo = 0;
    uint32_t m_Delay = 0;
    int32_t m_ViewMode = 0;
    bool m_NameOnly = false;
    int32_t m_IconState = kIcon_Plain;
    float m_Greyscale = 0.0f;
    FeButtonItemImpl::LookRecord m_Looks[3];
    Gui::MeshItemImpl* m_Glow = nullptr; // one reference
};
