/*
 * Finds the next living team-mate for gadgets that let the player pick one, and dresses the marker
 * mesh from the gadget's datum. The two functions keep no state, so the caller holds the current
 * choice and passes it in.
 */
#include "grubs/Gadgets/TeamMateChoice.h"

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/BaseMesh.h"
#include "xbase/XDebug.h"

namespace TeamMateChoice
{
int32_t FindNext(int32_t Team, int32_t GrubIdent)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (Team < 0)
        return -1;
    const int32_t Count = static_cast<int32_t>(MatchSpec::GetTeamNumGrubs(static_cast<uint32_t>(Team)));
    const int32_t Slot = rHooks.GetGrubSlot(GrubIdent);
    if (Count <= 0 || !QOR_CHECK(Slot >= 0 && Slot < Count, "Index < m_Count"))
        return -1;
    // The grub's own slot is tried last: with 4 grubs and slot 2 the order is 3, 0, 1, 2.
    const int32_t Start = (Slot + 1) % Count;
    int32_t Candidate = Start;
    do
    {
        if (rHooks.IsGrubAlive(Team, Candidate))
            return rHooks.GetGrubIdent(Team, Candidate);
        Candidate = Candidate == Count - 1 ? 0 : Candidate + 1;
    } while (Candidate != Start);
    return -1;
}

void LoadMarker(BaseMesh& rMarker, const BaseGadget& rGadget, int32_t Team)
{
    const char* pszName = rGadget.ReadText("Target.UnsetInvalidState.ResourceName");
    if (!pszName || !*pszName)
        return;
    rMarker.SetResourceName(pszName);
    rMarker.CreateInstance("Main:Grubs");
    const float s = rGadget.ReadFloat("Target.UnsetInvalidState.Scale");
    rMarker.SetScale(s, s, 1.0f);
    const char* pszShader = rGadget.ReadText("Target.UnsetInvalidState.TeamShaderName");
    // A negative team is kept from the unsigned cast, and the marker then keeps the shader's own
    // colour value.
    if (pszShader && *pszShader && Team >= 0)
        rMarker.SetShaderFloat(pszShader, "TeamcolourNum",
                               static_cast<float>(MatchSpec::GetTeamColourNum(static_cast<uint32_t>(Team))));
}
} // namespace TeamMateChoice
