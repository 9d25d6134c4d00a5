/*
 * Converts a team between the front end's record and the plain record carried by lobby pages, in
 * both directions. ToLobbyTeam copies everything out and reduces the rival to its code.
 * FromLobbyTeam rebuilds the team, looks that code up among the given rivals, and drops grubs and
 * badges beyond what the records can hold, because a page's content may exceed them.
 */
#include "grubs/OnlineScreens/LobbyTeams.h"

namespace OnlineScreens
{
LobbyTeam ToLobbyTeam(const UserTeamData& team)
{
    LobbyTeam out;
    out.name = static_cast<const char*>(team.GetName());
    out.loadout = static_cast<const char*>(team.GetLoadoutName());
    out.uRivalCode = team.GetRival().GetCode();
    out.uColour = team.GetColourIndex();
    // Every grub record travels, whether used or not.
    for (uint32_t g = 0; g < kMaxVersusGameGrubs; ++g)
    {
        // A missing grub still adds a default record, so the list has kMaxVersusGameGrubs entries
        // and position g keeps its meaning. The number in use travels separately in uNumGrubs.
        LobbyGrub grub;
        if (const UserMatchGrub* pGrub = team.GetGrub(g))
        {
            grub.name = static_cast<const char*>(pGrub->GetName());
            grub.grubClass = static_cast<const char*>(pGrub->GetClass());
            grub.uIndex = pGrub->GetStableSlot();
            for (uint32_t b = 0; b < pGrub->GetNumBadges(); ++b)
            {
                const GrubBadge& badge = pGrub->GetBadge(b);
                grub.badges.push_back({static_cast<const char*>(badge.m_Name), badge.m_Slots});
            }
        }
        out.grubs.push_back(std::move(grub));
    }
    out.uNumGrubs = team.GetNumGrubs();
    const UserTeamAppearance& looks = team.GetAppearance();
    for (uint32_t i = 0; i < UserTeamAppearance::kNumNames; ++i)
        out.appearance[i] = static_cast<const char*>(looks.Name(i));
    for (uint32_t i = 0; i < team.GetNumThemeHashes(); ++i)
        out.themeHashes.push_back(team.GetThemeHash(i));
    return out;
}

UserTeamData FromLobbyTeam(const LobbyTeam& in, const std::vector<XPlatform::Rival>& rivals)
{
    UserTeamData team;
    team.SetName(in.name.c_str());
    team.SetLoadoutName(in.loadout.c_str());
    // Without a match SetRival is not called; invalid rivals are passed over before their code is
    // compared.
    for (const XPlatform::Rival& rival : rivals)
        if (rival.IsValid() && rival.GetCode() == in.uRivalCode)
            team.SetRival(rival);
    team.SetColourIndex(in.uColour);
    for (const LobbyGrub& lobbyGrub : in.grubs)
    {
        // Grubs past the team's capacity are ignored, so an overlong page list cannot overfill the
        // team.
        if (team.GetNumGrubs() >= kMaxVersusGameGrubs)
            break;
        UserMatchGrub grub;
        grub.SetName(lobbyGrub.name.c_str());
        grub.SetClass(lobbyGrub.grubClass.c_str());
        grub.SetStableSlot(lobbyGrub.uIndex);
        for (const LobbyBadge& lobbyBadge : lobbyGrub.badges)
        {
            // A page's badge that takes no slot, or more than are left, is
            // left out (the grub record would refuse it with a report).
            if (lobbyBadge.uSize == 0 || lobbyBadge.uSize > grub.GetSlotsFree() ||
                grub.GetNumBadges() >= kMaxBadgesPerGrub)
                continue;
            GrubBadge badge;
            badge.m_Name = lobbyBadge.name.c_str();
            badge.m_Slots = lobbyBadge.uSize;
            grub.AddBadge(badge);
        }
        team.AddGrub(grub);
    }
    // Done after the loop so that the page's count replaces the one left by adding records: a page
    // with every record but uNumGrubs 2 ends with 2 grubs in use. A count above the limit is
    // ignored and the loop's result stands.
    if (in.uNumGrubs <= kMaxVersusGameGrubs)
        team.SetNumGrubs(in.uNumGrubs);
    UserTeamAppearance looks;
    for (uint32_t i = 0; i < UserTeamAppearance::kNumNames; ++i)
        looks.Name(i) = in.appearance[i].c_str();
    team.SetAppearance(looks);
    team.SetThemeHashes(in.themeHashes);
    return team;
}
} // namespace OnlineScreens
