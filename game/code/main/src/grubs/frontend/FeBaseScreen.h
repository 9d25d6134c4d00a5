// The screen form: every front-end screen item is a form drawn in the 3-D
// front-end scene as one or two flat panels (fragments) that swing in and
// out during transitions. It also turns the back input into the back
// event, dims when it loses the focus, switches the GUI between pointer
// and navigation mode, and lets its buttons go when it is killed.
// FeWeaponPanelScreen is the one-fragment form of the weapon panel, which
// turns slightly towards the selected buttons.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/frontend/FeBaseScreenRecord.h"
#include "xmath/XMatrix.h"

class FeBaseScreen : public Gui::FormItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeBaseScreen");
    static constexpr uint32_t kMaxFragments = 2;
    // Focus loss dims to this; each layout moves the dim this far.
    static constexpr float kDimmed = 0.85f;
    static constexpr float kDimStep = 0.05f;

    struct Fragment
    {
        float fLeft = 0.0f, fRight = 0.0f;
        float afPosition[3] = {};
        float fYaw = 0.0f; // degrees
        float fCos = 1.0f, fSin = 0.0f;
        // The fragment's map of the form's content into the layer.
        float afMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        float afTranslation[3] = {};
        float fYawStart = 0.0f, fYawEnd = 0.0f;
        float afSavedPosition[3] = {};
        bool bHinged = false;
    };

    explicit FeBaseScreen(Gui::Data& reader);
    ~FeBaseScreen() override;
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || Gui::FormItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;

    // A locator's placement applied over the fragments (a pop-up's global
    // animation); null removes it.
    void SetExtraTransform(const XMatrix43f* pMatrix);
    bool HasExtraTransform() const { return m_bExtraApplied; }

    static bool Register();

    bool m_Overlay = false;
    Gui::Text m_Contents;
    uint32_t m_DefaultItem = 0;
    float m_Origin[3] = {};
    float m_Angles[2] = {}; // radians
    bool m_HasContents = true;

    uint32_t GetFragmentCount() const { return m_uNumFragments; }
    const Fragment& GetFragment(uint32_t u) const { return m_Fragments[u]; }
    float GetNearScale() const { return m_fNearScale; }
    // How far before the camera a form is placed in a match.
    static constexpr float kNearDistance = 300.0f;
    int32_t GetChildFragment(int32_t nChild) const;
    float GetDim() const { return m_fDim; }
    float GetTargetDim() const { return m_fTargetDim; }

protected:
    // The fragment's map from its yaw and position.
    void ComputeTransform(Fragment& fragment) const;
    void ComputeTransforms();
    // Lays out the children of one fragment (the fragment's map pushed).
    int32_t LayoutFragment(uint32_t uFragment, int32_t nDrawOrder);
    void PrepareSwing(bool bDirection, bool bOutgoing);
    void BlendSwing(float t, bool bOutgoing);
    void EndSwing(bool bOutgoing);

    uint32_t m_uNumFragments = 1;
    Fragment m_Fragments[kMaxFragments];
    std::vector<uint8_t> m_ChildFragments;
    XMatrix43f m_Extra{};
    bool m_bExtraApplied = false;
    // In a match, forms placed near the camera draw their content at this
    // scale (1 elsewhere).
    float m_fNearScale = 1.0f;
    float m_fDim = 0.0f;
    float m_fTargetDim = 0.0f;
};

class FeWeaponPanelScreen : public FeBaseScreen
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeWeaponPanelScreen");

    explicit FeWeaponPanelScreen(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeBaseScreen::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;

    static bool Register();
    float GetTargetYaw() const { return m_fTargetYaw; }

private:
    float m_fTargetYaw = 0.0f;
    float m_afHome[3] = {};
};

// "ScreenPause", "ScreenPauseSinglePlayer", "ScreenPauseOffline" and
// "ScreenWeaponPanel".
bool FeIsPauseScreen(const Gui::BaseItemImpl* pScreen);
// In a match, every screen but the ones drawn in the match's own places
// (the weapon panel, the pause screens, the hot-seat card, ...).
bool FeUsesInMatchPlacement(const Gui::BaseItemImpl* pScreen);
// The form of an item (null for others).
FeBaseScreen* FeAsScreenForm(Gui::BaseItemImpl* pItem);
// The camera position fragments are placed from (the GUI camera's; tests
// install a fixed one). Null goes back to the GUI camera.
void FeSetFormCameraSource(void (*pfnSource)(float afPosition[3]));
