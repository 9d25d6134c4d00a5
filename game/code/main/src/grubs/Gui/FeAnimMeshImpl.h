// The front end's panel: a mesh item shaped by posing two of its clips at
// fixed times, whose shader is told the panel's size, with an optional
// glowing cover-up ("FEPanelCoverup") drawn over it in a second pass, its
// strength following the screen's fade number.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiMeshItemImpl.h"

// In the high byte, so setting it does not invalidate the layout: the fade
// changed and has not yet reached the cover-up's shader.
inline constexpr uint32_t kAnimMeshFlag_FadeChanged = 0x4000000;

// The fields a panel's record adds to the mesh item's.
struct AnimMeshRecord
{
    Gui::Text panelClip1;
    Gui::Text panelClip2;
    float fPanelTime1 = 0.0f;
    float fPanelTime2 = 0.0f;

    template <class V>
    void Fields(V&& v)
    {
        v("panelClip1", panelClip1);
        v("panelClip2", panelClip2);
        v("panelTime1", fPanelTime1);
        v("panelTime2", fPanelTime2);
    }
    void Read(Gui::Data& reader);
    void Write(Gui::RecordWriter& writer) const;
};

class FeAnimMeshImpl : public Gui::MeshItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeAnimMeshImpl");
    // Fades closer than this are the same fade; below it no cover-up.
    static constexpr float kFadeEpsilon = 0.00001f;

    // Panels come from the layout file; this one poses no clips.
    FeAnimMeshImpl();
    explicit FeAnimMeshImpl(Gui::Data& reader);
    ~FeAnimMeshImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || MeshItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void FreeResources() override;
    // The screen's second pass over its panels: the cover-up when visible
    // and faded in. Returns the next draw-order number.
    virtual int32_t LayoutCoverup(int32_t nDrawOrder, const Gui::Transform& world);
    virtual void CreateCoverup();
    virtual void FreeCoverup();

    void SetFade(float fFade);
    float GetFade() const { return m_Fade; }
    const AnimMeshRecord& GetPanel() const { return m_Panel; }
    Gui::MeshGraphics* GetCoverup() const { return m_Coverup; }
    bool HasCoverupFailed() const { return m_CoverupFailed; }

    // "FeAnimMeshImpl" as a GUI type; false when already there.
    static bool Register();

private:
    AnimMeshRecord m_Panel;
    float m_Fade = 0.0f;
    Gui::MeshGraphics* m_Coverup = nullptr; // owned
    bool m_CoverupFailed = false;
};
