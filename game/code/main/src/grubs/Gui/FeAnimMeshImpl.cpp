/*
 * Draws a panel mesh whose shape comes from two posed clips and a shader scale, plus a separate
 * coverup mesh that glows over it. Layout creates the panel mesh on demand and places it, and
 * LayoutCoverup does the same for the coverup. Both take the next draw order and return it raised
 * by one only when they placed something. Flags carry changes from the setters to the next layout
 * pass.
 */
#include "grubs/Gui/FeAnimMeshImpl.h"

#include <cmath>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "xbase/XDebug.h"

using namespace Gui;

namespace
{
// Poses the clip of that name (when the mesh has one) with weight 1.
void PoseByName(MeshGraphics* pMesh, const Text& clip, float fTime)
{
    if (clip.IsEmpty())
        return;
    const int32_t nClip = pMesh->FindAnim(clip.Get());
    if (nClip >= 0)
        pMesh->SetPose(nClip, fTime, 1.0f);
}
} // namespace

void AnimMeshRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void AnimMeshRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

FeAnimMeshImpl::FeAnimMeshImpl()
{
    // Items are meant to be built from a record through the reader constructor, so any use of this
    // one is reported.
    QOR_CHECK(false, "false && \"do you really want to create this kind of object on the fly?\"");
}

FeAnimMeshImpl::FeAnimMeshImpl(Data& reader) : MeshItemImpl(reader)
{
    // The base class has already read its part of the record by now, so the panel fields must
    // follow it in the data.
    m_Panel.Read(reader);
}

FeAnimMeshImpl::~FeAnimMeshImpl()
{
    FreeCoverup();
    ReleaseInstance();
}

void FeAnimMeshImpl::CreateResources()
{
    if (AreAnyFlags(kBaseFlag_Changed))
    {
        // Clearing the failed flag together with the changed flag gives an altered item a new
        // attempt at its mesh. Without a change, a failure stays and later layouts do not retry.
        m_Flags &= ~(kBaseFlag_Changed | kMeshFlag_Failed);
        ReleaseInstance();
    }
    if (GetGraphics() || AreAnyFlags(kMeshFlag_Failed))
        return;
    MeshGraphics* pMesh = MakeInstance();
    if (!pMesh)
    {
        m_Flags |= kMeshFlag_Failed;
        return;
    }
    pMesh->SetOn(true);
    PoseByName(pMesh, m_Panel.panelClip1, m_Panel.fPanelTime1);
    PoseByName(pMesh, m_Panel.panelClip2, m_Panel.fPanelTime2);
    // The panel's shader stretches its blueprint to the panel's size.
    const float afScale[4] = {m_Size.x / 512.0f, m_Size.y / 512.0f, 1.0f, 1.0f};
    QOR_CHECK(pMesh->SetShaderValue("FE_Panel", "BlueprintscaleColor", afScale, 4) != kShaderValue_NotPixelShader,
              "pShader");
    const int32_t nBase = pMesh->FindAnim("Base");
    if (nBase >= 0)
        pMesh->SetPose(nBase, 0.0f, 0.0f);
    // An animation already requested takes precedence; otherwise "Go" is started, or "Default"
    // when the mesh has no "Go".
    if (GetPendingAnim().IsEmpty())
    {
        if (pMesh->FindAnim("Go") >= 0)
            SetAnimation("Go", 1, 1.0f);
        else if (pMesh->FindAnim("Default") >= 0)
            SetAnimation("Default", 1, 1.0f);
    }
}

int32_t FeAnimMeshImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!BeginLeafLayout(this, world))
        return nDrawOrder;
    CreateResources();
    MeshGraphics* pMesh = GetGraphics();
    if (!pMesh)
        return nDrawOrder;
    // Unscaled: the shader sizes the panel.
    pMesh->Place(nDrawOrder, LayerMatrix(world, 1.0f, 1.0f, 1.0f));
    return nDrawOrder + 1;
}

void FeAnimMeshImpl::FreeResources()
{
    FreeCoverup();
    ReleaseInstance();
}

int32_t FeAnimMeshImpl::LayoutCoverup(int32_t nDrawOrder, const Transform& world)
{
    // The hit area is registered before the fade test, so a visible and active item still takes
    // hits while its coverup is fully faded out.
    if (AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(this, world);
    if (!AreAnyFlags(kBaseFlag_Visible) || m_Fade < kFadeEpsilon)
    {
        FreeCoverup();
        return nDrawOrder;
    }
    CreateCoverup();
    if (!m_Coverup)
        return nDrawOrder;
    m_Coverup->Place(nDrawOrder, LayerMatrix(world, 1.0f, 1.0f, 1.0f));
    // The fade goes to the shader only after SetFade has flagged a change, and the flag is cleared
    // so that the layout is invalidated once per change.
    if (AreAnyFlags(kAnimMeshFlag_FadeChanged))
    {
        QOR_CHECK(m_Coverup->SetShaderValue("FE_Flat_PanelGlow", "FadeNum", &m_Fade, 1) != kShaderValue_NotPixelShader,
                  "pShader");
        m_Flags &= ~kAnimMeshFlag_FadeChanged;
        Gui::InvalidateLayout();
    }
    return nDrawOrder + 1;
}

void FeAnimMeshImpl::CreateCoverup()
{
    // A failed creation is remembered, which keeps each layout pass from trying to load the mesh
    // again.
    if (m_Coverup || m_CoverupFailed)
        return;
    m_Coverup = MakeMeshGraphics("FEPanelCoverup");
    m_CoverupFailed = m_Coverup == nullptr;
    if (!m_Coverup)
        return;
    m_Coverup->SetOn(true);
    // Posed a little later than the panel, so the glow sits over its edge.
    PoseByName(m_Coverup, m_Panel.panelClip1, m_Panel.fPanelTime1 + 0.07f);
    PoseByName(m_Coverup, m_Panel.panelClip2, m_Panel.fPanelTime2 + 0.15f);
}

void FeAnimMeshImpl::FreeCoverup()
{
    delete m_Coverup;
    // Nulling the pointer lets CreateCoverup build a new mesh when the fade rises again, and makes
    // a repeated call harmless.
    m_Coverup = nullptr;
}

void FeAnimMeshImpl::SetFade(float fFade)
{
    if (std::fabs(m_Fade - fFade) > kFadeEpsilon)
        ModifyFlags(0, kAnimMeshFlag_FadeChanged);
    m_Fade = fFade;
}

bool FeAnimMeshImpl::Register()
{
    return RegisterType("FeAnimMeshImpl", [](Data& reader) -> BaseItemImpl* { return new FeAnimMeshImpl(reader); });
}
