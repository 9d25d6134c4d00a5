#include "grubs/Gadgets/GrubGadgetLink.h"

#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Grubs/GrubMan.h"

namespace
{
class Link : public GrubManHooks
{
public:
    GrubManHooks* m_pNext = nullptr;

    void DeselectGadget() override
    {
        if (GadgetMan* pMan = GadgetMan::GetInstance())
            pMan->Deselect();
    }
    bool ShowDamageNumber(int32_t nGrub, int32_t nDamage, uint32_t uKinds) override
    {
        return m_pNext->ShowDamageNumber(nGrub, nDamage, uKinds);
    }
    void MarkHudChanged() override { m_pNext->MarkHudChanged(); }
    void GrubRemoved(int32_t nGrub) override { m_pNext->GrubRemoved(nGrub); }
    void GrubAdded(int32_t nGrub) override { m_pNext->GrubAdded(nGrub); }
    void CreditTurn(int32_t nGrub) override { m_pNext->CreditTurn(nGrub); }
    bool IsAnyGamerRestricted() override { return m_pNext->IsAnyGamerRestricted(); }
    bool IsSlotLocal(int32_t nSlot) override { return m_pNext->IsSlotLocal(nSlot); }
};

Link g_Link;
} // namespace

namespace GrubGadgetLink
{
void Install(bool bInstall)
{
    if (bInstall)
    {
        if (&GrubMan::GetHooks() == &g_Link)
            return;
        g_Link.m_pNext = &GrubMan::GetHooks();
        GrubMan::SetHooks(&g_Link);
    }
    else if (&GrubMan::GetHooks() == &g_Link)
        GrubMan::SetHooks(g_Link.m_pNext);
}
} // namespace GrubGadgetLink
