/*
 * Passes the grub side's gadget calls on to the GadgetMan singleton, which is looked up afresh on
 * each call, so a call made while there is no manager does nothing. Install puts the one static
 * Link into GrubGadgetHooks or takes it out.
 */
#include "grubs/Gadgets/GrubGadgetLink.h"

#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Grubs/GrubGadgetHooks.h"

namespace
{
class Link : public GrubGadgetHooks
{
public:
    void Equip(int32_t EquipID, int32_t Team, int32_t Unit, uint32_t EntityHandle, uint32_t Story,
               const AvatarHandle& Avatar) override
    {
        GadgetMan* pMan = GadgetMan::GetInstance();
        if (!pMan)
            return;
        GadgetOwner Owner;
        Owner.m_EquipID = EquipID;
        Owner.m_Team = Team;
        Owner.m_Grub = Unit;
        Owner.m_EntityHandle = EntityHandle;
        Owner.m_Story = Story;
        Owner.m_Avatar = Avatar;
        pMan->Equip(Owner);
    }
    void Process(GadgetUpdate& rUpdate) override
    {
        if (GadgetMan* pMan = GadgetMan::GetInstance())
            pMan->Process(rUpdate);
    }
    void Deselect() override
    {
        if (GadgetMan* pMan = GadgetMan::GetInstance())
            pMan->Deselect();
    }
};

Link g_Link;
} // namespace

namespace GrubGadgetLink
{
void Install(bool bInstall)
{
    // Removal takes effect only while this link is the one in place, so hooks that someone else
    // has set since then stay.
    if (bInstall)
        GrubGadgetHooks::Set(&g_Link);
    else if (&GrubGadgetHooks::Get() == &g_Link)
        GrubGadgetHooks::Set(nullptr);
}
} // namespace GrubGadgetLink
