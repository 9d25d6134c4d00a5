/*
 * Builds and releases the glow mesh of a button, pushes a screen mode shifted in depth, and
 * recognises the events that close a pop-up. The functions keep no state: the caller holds the
 * glow and acts on the answers.
 */
#include "grubs/Gui/FeWidgetParts.h"

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"

Gui::MeshItemImpl* FeMakeGlow(Gui::ListItemImpl* pButton, const char* pszMesh, const Gui::Vector2& size,
                              float fInvWidth, float fInvHeight, bool bVisible)
{
    auto* pGlow = new Gui::MeshItemImpl();
    pGlow->AddRef();
    // Sets only the parent link; the button's child list is not changed, so the holder must end
    // the glow with FeDropGlow.
    pGlow->SetParent(pButton);
    pGlow->SetHandler(nullptr);
    pGlow->SetUserData(0);
    pGlow->SetName(Gui::Hash("Glow"));
    pGlow->SetMeshName(Gui::Text(pszMesh));
    pGlow->SetSize(size);
    pGlow->SetInvSize(fInvWidth, fInvHeight);
    pGlow->ModifyFlags(bVisible ? 0u : uint32_t(Gui::kBaseFlag_Visible), bVisible ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
    return pGlow;
}

void FeDropGlow(Gui::MeshItemImpl*& pGlow)
{
    if (!pGlow)
        return;
    // The link to the button is cut before the release, so a glow still referenced elsewhere does
    // not point to it.
    pGlow->SetParent(nullptr);
    pGlow->Release();
    pGlow = nullptr;
}

bool FePushLiftedMode(const char* pszLayer, float fDepth)
{
    const Gui::ScreenMode& current = Gui::GetScreenMode();
    Gui::ScreenMode lifted = current;
    lifted.pszLayer = pszLayer;
    // Column 2 of the matrix is the mode's z axis. With an unrotated, unscaled mode at (10, 20, 0)
    // and depth 5 the result is (10, 20, 5).
    for (int r = 0; r < 3; ++r)
        lifted.t[r] = current.t[r] + current.m[r][2] * fDepth;
    return Gui::PushScreenMode(lifted);
}

bool FeIsCloseEvent(Gui::BaseEventImpl* pEvent)
{
    // The event must not be null. Back closes whatever its sender; an activation counts only from
    // an item named ButtonA.
    const int32_t nType = pEvent->GetType();
    if (nType == kFeEvent_Back)
        return true;
    if (nType != Gui::kGuiEvent_ButtonActivated || !pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
        return false;
    const Gui::BaseItemImpl* pButton = static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem();
    return pButton && pButton->GetName() == Gui::Hash("ButtonA");
}
