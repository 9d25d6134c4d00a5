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
