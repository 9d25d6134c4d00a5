/*
 * Turns the answer page of an invite check into a match: the confab code is required, while the
 * two match data pages and the invited gamer are set only when present.
 */
#include "xplatform/Targ/Local/MatchFromInvite.h"

namespace XPlatform
{
Handle<MatchImpl> MatchFromInvite(const Handle<DataPageImpl>& page)
{
    uint64_t uConfabCode = 0;
    if (!page || page->GetUint64("ConfabCode", uConfabCode) != kResult_Success)
        return {};
    Handle<MatchImpl> match(new MatchImpl(uConfabCode));
    Handle<DataPageImpl> data;
    if (page->GetPage("TargetMatchData", data) == kResult_Success)
        match->SetTargetMatchData(data);
    // Emptied so the target's page cannot carry over.
    data.Reset();
    if (page->GetPage("AppletMatchData", data) == kResult_Success)
        match->SetAppletMatchData(data);
    uint64_t uInvited = 0;
    if (page->GetUint64("InvitedGamerCode", uInvited) == kResult_Success)
        match->SetInvitedGamerCode(uInvited);
    return match;
}
} // namespace XPlatform
