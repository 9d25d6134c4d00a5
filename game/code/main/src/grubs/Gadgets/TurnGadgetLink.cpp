/*
 * Answers the turn logic's gadget calls by passing them on to the gadget manager, its current
 * gadget or its grub select helper, looked up afresh on every call. Where one of these is absent
 * the call does nothing, and the selection query answers false. The one link object keeps no state
 * of its own, and Install hands its address to the turn logic.
 */
#include "grubs/Gadgets/TurnGadgetLink.h"

#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Match/TurnLogicHooks.h"

namespace
{
GrubSelectHelper* Helper()
{
    GadgetMan* pMan = GadgetMan::GetInstance();
    return pMan ? pMan->GetGrubSelectHelper() : nullptr;
}

class Link : public TurnGadgetHooks
{
public:
    void SetGadgetsEnabled(bool bEnabled) override
    {
        if (GadgetMan* pMan = GadgetMan::GetInstance())
            pMan->SetEnabled(bEnabled);
    }
    void DisableCurrentControls() override
    {
        GadgetMan* pMan = GadgetMan::GetInstance();
        if (BaseGadget* pGadget = pMan ? pMan->GetCurrentGadget() : nullptr)
            pGadget->DisableControls();
    }
    void PrepareGrubSelect() override
    {
        // Highlight at once; back to idle once the choice is made.
        if (GrubSelectHelper* p = Helper())
            p->SetFlags(static_cast<uint8_t>(p->GetFlags() | GrubSelectHelper::kFlag_Enabled | GrubSelectHelper::kFlag_ReturnToIdle));
    }
    void StartGrubSelect(int32_t nTeam, int32_t nSlot) override
    {
        if (GrubSelectHelper* p = Helper())
            p->Start(nTeam, nSlot);
    }
    void ProcessGrubSelect() override
    {
        if (GrubSelectHelper* p = Helper())
            p->Process();
    }
    bool IsSelectingGrub() override
    {
        GrubSelectHelper* p = Helper();
        return p && (p->GetState() == GrubSelectHelper::kState_Choosing || p->GetState() == GrubSelectHelper::kState_WaitRelease);
    }
    void StopGrubSelect() override
    {
        if (GrubSelectHelper* p = Helper())
            p->Stop();
    }
};

Link g_Link;
} // namespace

namespace TurnGadgetLink
{
void Install(bool bInstall)
{
    // Removal clears the hooks only while this link is still the installed one, so a late
    // Install(false) leaves hooks that someone else has set since in place.
    if (bInstall)
        SetTurnGadgetHooks(&g_Link);
    else if (&GetTurnGadgetHooks() == &g_Link)
        SetTurnGadgetHooks(nullptr);
}
} // namespace TurnGadgetLink
