// The involvement of a match being played: every gamer of the portal is
// marked for the match's length, so the platform's notices (a lost
// connection, a leaderboard that cannot be read) take their in-match forms,
// which open the in-game menu rather than leaving for the main menu.
#include "grubs/Platform/PlatformInternal.h"
#include "xplatform/Impl/PlatformEnums.h"

namespace Platform::Internal
{
void MarkPlayingGamers()
{
    State& s = S();
    if (!s.portal.IsValid())
        return;
    const bool bInMatch = Game().GetGameState() == PlatformGame::kState_InMatch;
    // Both calls change nothing when the mark is as asked, so a gamer who
    // joins during the match is marked too and nothing is sent twice.
    for (const XPlatform::Gamer& gamer : s.portal.GetGamers())
    {
        if (bInMatch)
            gamer.InsertInvolved(XPlatform::kInvolvedType_InGame);
        else
            gamer.RemoveInvolved(XPlatform::kInvolvedType_InGame);
    }
}
} // namespace Platform::Internal
