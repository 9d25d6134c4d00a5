// The volume bar of the audio settings: a body mesh "BoxVolumeButton", ten
// segments "BoxMusicSegment0" to "BoxMusicSegment9" showing the level, and
// two arrows "BoxArrowLeft" and "BoxArrowRight" the pointer can hover. It
// has a normal and a highlighted look, a glow while highlighted, and lifts
// its content into the overlay layer then.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeButtonItemImpl.h"

class FeAudioButton : public FeBaseButtonImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeAudioButton");
    static constexpr uint32_t kSegments = 10;
    static constexpr float kOverlayDepth = 32.0f;
    enum Hover : int32_t
    {
        kHover_Left = 0,
        kHover_Right = 1,
        kHover_None = 2,
    };

    explicit FeAudioButton(Gui::Data& reader);
    ~FeAudioButton() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeBaseButtonImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void FreeResources() override;
    void ApplyLooks() override;
    void OnFocusEnter(uint32_t uUser) override;
    void OnFocusLeave(uint32_t uUser) override;
    virtual int32_t LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world);
    // Every child but the body.
    virtual int32_t LayoutContent(int32_t nDrawOrder, const Gui::Transform& world);

    // Shows segments 0 to level - 1 (the level at most 10); a layout
    // without one of them shows the others.
    void SetVolume(uint32_t uLevel);
    // Whether the mesh is a bar body the button has looks for (its
    // "BoxVolumeButton" must be one).
    static bool IsBarBody(const char* pszMesh);
    void SetLook(int32_t nLook);

    uint32_t GetVolume() const { return m_Volume; }
    int32_t GetLook() const { return m_Look; }
    float GetOverlayDepth() const { return m_OverlayDepth; }
    int32_t GetArrowHover(uint32_t uUser) const { return uUser < Gui::kMaxUsers ? m_ArrowHover[uUser] : kHover_None; }
    const FeButtonItemImpl::LookRecord& GetLookRecord(int32_t n) const { return m_Looks[n]; }
    Gui::MeshItemImpl* GetGlow() const { return m_Glow; }

    // "FeAudioButton" as a GUI type; false when already there.
    static bool Register();

private:
    static bool ArrowHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    float m_OverlayDepth = 0.0f;
    FeButtonItemImpl::LookRecord m_Looks[2];
    int32_t m_Look = 0;
    Gui::MeshItemImpl* m_Glow = nullptr; // one reference
    Gui::ScreenMode m_OverlayMode; // its layer
    uint32_t m_Volume = kSegments;
    int32_t m_ArrowHover[Gui::kMaxUsers] = {kHover_None, kHover_None, kHover_None, kHover_None, kHover_None};
};
