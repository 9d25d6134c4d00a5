/*
 * Builds the HUD's sprite box and its placed meshes and hands ownership to the caller. A null
 * result means the view could not be made, so the pointer has to be tested; the box comes back
 * hidden, the mesh already visible.
 */
#include "grubs/InGame/HudBoxes.h"

#include "grubs/Hud/HudDefs.h"
#include "xbase/XDebug.h"

std::unique_ptr<HudSpriteView> MakeHudBox()
{
    std::unique_ptr<HudSpriteView> p = HudViews::MakeSprites("HudNameBox", "PostProcess:Hud");
    if (!QOR_CHECK(p != nullptr, "XSUCCEEDED(hRes)"))
        return nullptr;
    p->SetSpriteCount(1);
    p->SetFrame(0, 0);
    p->SetEnabled(0, true);
    p->SetColour(0, HudDefs::kBoxColour);
    p->SetSize(0, {1.0f, 1.0f});
    p->SetVisible(false);
    return p;
}

std::unique_ptr<HudMeshView> MakePlacedHudMesh(const char* pszName, const char* pszLayer)
{
    std::unique_ptr<HudMeshView> p = HudViews::MakeMesh(pszName, pszLayer);
    QOR_CHECK(p != nullptr, "((HRESULT)(hRes) >= 0) && \"Failed to create mesh instance\"");
    if (p)
    {
        p->SetVisible(true);
        p->SetPosition({0.0f, 0.0f, 0.0f});
        p->SetRotation({0.0f, 0.0f, 0.0f});
        p->SetScale({1.0f, 1.0f, 1.0f});
    }
    return p;
}
