/*
 * Keeps the lobby's members in agreement by exchanging named pages through the session. Ready
 * changes go as a request to the master, whose acknowledgement alters the ready list, and a
 * revision number stamped on those pages separates answers given before a reset from those given
 * after it. Members send their teams to the master, which caches them through the hooks and, when
 * something has changed, has PumpMaster send out the full match data and renew the advert. The
 * readers check the limits of incoming pages and fill their output only on success, while the
 * writers cap their lists to the same limits.
 */
#include "grubs/Online/LobbyProtocol.h"

#include <algorithm>

#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/framework/ThemeMan.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

using XPlatform::Docket;

namespace
{
// Indexed by the lobby setting constants, so the order must match theirs. The names are page
// fields, shared by the match data reader and both writers.
const char* const c_apszSettingFields[kLobbySetting_Count] = {"RoundTime", "TurnTime", "Wins", "Teleport", "AutoMap"};

// A text field into the string; a missing field leaves it as it was.
bool ReadText(const Docket& page, const char* pszField, std::string& out, const char** ppszWhy)
{
    XString text;
    // A missing field counts as success, so the caller's default stands; only a text that is too
    // long fails the page.
    if (!page.GetString(pszField, text))
        return true;
    if (text.GetLength() > LobbyProtocol::kMaxText)
    {
        *ppszWhy = "a text longer than 128 bytes";
        return false;
    }
    out.assign(static_cast<const char*>(text), text.GetLength());
    return true;
}

// The pages of a list field; false for more than uMax or a hole.
bool ReadList(const Docket& page, const char* pszField, uint32_t uMax, XtsVector<Docket>& list, const char** ppszWhy,
              const char* pszTooMany)
{
    list.Clear();
    if (!page.GetDockets(pszField, list))
        return true;
    // The limit is tested before any entry is looked at, and one invalid entry fails the whole
    // list. Callers can then use each entry without checking it again.
    if (list.GetTailSize() > uMax)
    {
        *ppszWhy = pszTooMany;
        return false;
    }
    for (uint32_t i = 0; i < list.GetTailSize(); ++i)
        if (!list[i].IsValid())
        {
            *ppszWhy = "a list with an empty entry";
            return false;
        }
    return true;
}

bool ReadGrub(const Docket& page, LobbyGrub& grub, const char** ppszWhy)
{
    if (!ReadText(page, "Name", grub.name, ppszWhy) || !ReadText(page, "Class", grub.grubClass, ppszWhy))
        return false;
    page.GetUint32("Index", grub.uIndex);
    XtsVector<Docket> badges;
    if (!ReadList(page, "Badges", LobbyProtocol::kMaxBadges, badges, ppszWhy, "more than 4 badges on a grub"))
        return false;
    // A grub has four badge slots; a badge takes as many as its size, and
    // one that does not fit in what is left is left out.
    uint32_t uUsed = 0;
    // With four slots and badges of sizes 2, 3 and 2, the first takes two, the second would make
    // five and is skipped, and the third fills the grub. A size of 0 is skipped as well. Neither
    // case refuses the page, unlike a badge name that is too long.
    for (uint32_t i = 0; i < badges.GetTailSize(); ++i)
    {
        LobbyBadge badge;
        if (!ReadText(badges[i], "Name", badge.name, ppszWhy))
            return false;
        badges[i].GetUint8("Size", badge.uSize);
        if (badge.uSize == 0 || uUsed + badge.uSize > LobbyProtocol::kBadgeSlots)
            continue;
        uUsed += badge.uSize;
        grub.badges.push_back(std::move(badge));
    }
    return true;
}
} // namespace

std::array<uint32_t, kLobbySetting_Count> LobbyHooks::GetMapCounts()
{
    std::array<uint32_t, kLobbySetting_Count> counts = {};
    // Until the mappings are initialised these four counts stay 0. ReadMatchData treats a count as
    // an exclusive upper bound, so it then refuses any page that carries one of these settings.
    if (SchemeValueMapping::IsInitialised())
    {
        counts[kLobbySetting_RoundTime] = SchemeValueMapping::GetRoundTimeMapping()->GetNumEntries();
        counts[kLobbySetting_TurnTime] = SchemeValueMapping::GetTurnTimeMapping()->GetNumEntries();
        counts[kLobbySetting_Wins] = SchemeValueMapping::GetRoundsToWinMapping()->GetNumEntries();
        counts[kLobbySetting_Teleport] = SchemeValueMapping::GetTeleportInMapping()->GetNumEntries();
    }
    // The front end's random-map switch: off and on.
    counts[kLobbySetting_AutoMap] = 2;
    return counts;
}

std::vector<LobbyRival> LobbyRivals(const NetSession& session)
{
    std::vector<LobbyRival> rivals;
    // The entries are copies, so the list shows the session at the moment of the call. The drains
    // build a new one for each page they check, which keeps them in step with rivals who join or
    // leave.
    for (const XPlatform::Rival& rival : session.GetRivals())
    {
        LobbyRival entry;
        entry.uCode = rival.GetCode();
        entry.uDevice = rival.GetDeviceCode();
        entry.bLocal = rival.IsLocal();
        const XString name = rival.GetName();
        entry.name.assign(static_cast<const char*>(name), name.GetLength());
        rivals.push_back(std::move(entry));
    }
    return rivals;
}

LobbyProtocol::LobbyProtocol(const NetSession& session, LobbyHooks& hooks) : m_Session(session), m_Hooks(hooks) {}

void LobbyProtocol::Enter()
{
    m_Revision = 0;
    m_ReadyRivals.clear();
    m_LockedRivals.clear();
    // Starting dirty makes the master's first PumpMaster send the match data even if no rival or
    // team changes. The change count is taken now so that only later changes mark it again.
    m_bDirty = true;
    m_uRivalChange = m_Session.GetChangeCount();
    m_Refused = 0;
}

void LobbyProtocol::Refuse(const char* pszForm, const char* pszWhy)
{
    // The count covers refusals since the last Enter; the hook receives the form name and the
    // reason.
    ++m_Refused;
    m_Hooks.OnRefused(pszForm, pszWhy);
}

const LobbyRival* LobbyProtocol::FindRival(const std::vector<LobbyRival>& rivals, uint64_t uCode) const
{
    // The result points into the caller's vector, so it may be used only while that vector lives
    // and is not changed.
    for (const LobbyRival& rival : rivals)
        if (rival.uCode == uCode)
            return &rival;
    return nullptr;
}

bool LobbyProtocol::IsReady(uint64_t uRivalCode) const
{
    return std::find(m_ReadyRivals.begin(), m_ReadyRivals.end(), uRivalCode) != m_ReadyRivals.end();
}

bool LobbyProtocol::IsLocked(uint64_t uRivalCode) const
{
    return std::find(m_LockedRivals.begin(), m_LockedRivals.end(), uRivalCode) != m_LockedRivals.end();
}

void LobbyProtocol::SendEnterReq() const
{
    Docket page = m_Session.CreatePage("EnterReq");
    m_Session.Send(page);
}

void LobbyProtocol::SendReady(const char* pszForm, uint64_t uRivalCode, bool bReady) const
{
    Docket page = m_Session.CreatePage(pszForm);
    // The sender's current revision goes with the page, which lets the receiver drop it if a reset
    // has come in between. Requests and acknowledgements share this layout and differ only in the
    // form name.
    page.SetUint32("Revision", m_Revision);
    page.SetUint64("RivalCode", uRivalCode);
    page.SetBool("ReadyState", bReady);
    m_Session.Send(page);
}

// ---------------------------------------------------------------- the five drains

void LobbyProtocol::DrainEnterReq()
{
    Docket page;
    uint64_t uFrom = 0;
    while (m_Session.Receive("EnterReq", page, &uFrom))
    {
        // Anybody may ask; only the master answers.
        if (!m_Session.IsMaster())
            continue;
        Docket ack = m_Session.CreatePage("EnterAck");
        // The revision goes out ahead of the ready entries because DrainReadyAck drops entries
        // whose revision differs from its own. Just the rivals that are ready are listed; a
        // newcomer's list starts empty after Enter.
        ack.SetUint32("Revision", m_Revision);
        m_Session.Send(ack);
        for (const uint64_t uRival : m_ReadyRivals)
            SendReady("ReadyAck", uRival, true);
    }
}

void LobbyProtocol::DrainEnterAck()
{
    Docket page;
    uint64_t uFrom = 0;
    while (m_Session.Receive("EnterAck", page, &uFrom))
    {
        if (uFrom != m_Session.GetMasterDeviceCode())
        {
            Refuse("EnterAck", "not from the master");
            continue;
        }
        // Taking over the master's revision lets this machine's later ready requests pass the
        // master's revision test.
        page.GetUint32("Revision", m_Revision);
    }
}

void LobbyProtocol::DrainReadyReq()
{
    Docket page;
    uint64_t uFrom = 0;
    while (m_Session.Receive("ReadyReq", page, &uFrom))
    {
        // The complement can never equal m_Revision, so a page that brings no revision is dropped
        // by the test below as if it were out of date.
        uint32_t uRevision = ~m_Revision;
        uint64_t uRival = 0;
        bool bReady = false;
        page.GetUint32("Revision", uRevision);
        page.GetUint64("RivalCode", uRival);
        page.GetBool("ReadyState", bReady);
        // A page from another revision is passed over without a refusal, since one sent just
        // before a reset is an ordinary event. The same goes for a rival who is no longer in the
        // session.
        if (uRevision != m_Revision)
            continue;
        const std::vector<LobbyRival> rivals = LobbyRivals(m_Session);
        const LobbyRival* pRival = FindRival(rivals, uRival);
        if (!pRival)
            continue;
        // A machine may speak only for rivals on its own device, so the rival's device code must
        // be the sender's.
        if (pRival->uDevice != uFrom)
        {
            Refuse("ReadyReq", "for a rival of another machine");
            continue;
        }
        // The ready list is not touched here, not even on the master; it changes in DrainReadyAck.
        // Other machines still read and check the page, which also empties their inbox.
        if (m_Session.IsMaster())
            SendReady("ReadyAck", uRival, bReady);
    }
}

void LobbyProtocol::DrainReadyAck()
{
    Docket page;
    uint64_t uFrom = 0;
    bool bApplied = false;
    while (m_Session.Receive("ReadyAck", page, &uFrom))
    {
        if (uFrom != m_Session.GetMasterDeviceCode())
        {
            Refuse("ReadyAck", "not from the master");
            continue;
        }
        uint32_t uRevision = ~m_Revision;
        uint64_t uRival = 0;
        bool bReady = false;
        page.GetUint32("Revision", uRevision);
        page.GetUint64("RivalCode", uRival);
        page.GetBool("ReadyState", bReady);
        // The temporary rival list is enough here, because the pointer is only tested for null and
        // not kept.
        if (uRevision != m_Revision || !FindRival(LobbyRivals(m_Session), uRival))
            continue;
        if (!bReady)
        {
            // The first entry of the code goes; the list's last takes its
            // place.
            for (std::vector<uint64_t>* pList : {&m_ReadyRivals, &m_LockedRivals})
            {
                // Order does not matter in these lists, so no elements need shifting: removing 5
                // from 5, 7, 9 leaves 9, 7. If the code is the last entry, it is copied onto
                // itself and then popped.
                const auto it = std::find(pList->begin(), pList->end(), uRival);
                if (it != pList->end())
                {
                    *it = pList->back();
                    pList->pop_back();
                }
            }
        }
        else if (!IsReady(uRival))
            m_ReadyRivals.push_back(uRival);
        // Set for every accepted entry, even one that repeats a known state, so the slots are
        // redrawn once after the loop and not once per page.
        bApplied = true;
    }
    if (bApplied)
        m_Hooks.RedrawSlots();
}

void LobbyProtocol::DrainReadyRst()
{
    Docket page;
    uint64_t uFrom = 0;
    bool bApplied = false;
    while (m_Session.Receive("ReadyRst", page, &uFrom))
    {
        uint32_t uRevision = 0;
        // An equal revision is accepted, so two resets sent from revision 4 both carry 5 and both
        // apply. From then on, ready pages stamped 4 fail the revision tests, and a late reset
        // stamped 4 is ignored.
        if (!page.GetUint32("Revision", uRevision) || uRevision < m_Revision)
            continue;
        m_ReadyRivals.clear();
        m_LockedRivals.clear();
        m_Revision = uRevision;
        bApplied = true;
    }
    if (bApplied)
        m_Hooks.RedrawSlots();
}

void LobbyProtocol::DrainAll()
{
    // EnterAck is drained before ReadyAck so that a newcomer has the master's revision by the time
    // the ready entries sent after it are compared. Team data, match data and the two start
    // signals have their own calls.
    DrainEnterReq();
    DrainEnterAck();
    DrainReadyReq();
    DrainReadyAck();
    DrainReadyRst();
}

// ---------------------------------------------------------------- teams and match data

void LobbyProtocol::DrainTeamData()
{
    Docket page;
    uint64_t uFrom = 0;
    while (m_Session.Receive("TeamData", page, &uFrom))
    {
        // Only the master keeps teams; others drop them, so the inbox does
        // not fill with pages nobody reads.
        if (!m_Session.IsMaster())
            continue;
        LobbyTeam team;
        const char* pszWhy = nullptr;
        if (!ReadTeam(page, team, &pszWhy))
        {
            Refuse("TeamData", pszWhy);
            continue;
        }
        // Ownership can be checked only after parsing, since the rival code is inside the page.
        // The team reaches the cache only if that rival is present and belongs to the sending
        // device.
        const std::vector<LobbyRival> rivals = LobbyRivals(m_Session);
        const LobbyRival* pRival = FindRival(rivals, team.uRivalCode);
        if (!pRival || pRival->uDevice != uFrom)
        {
            Refuse("TeamData", "for a rival of another machine");
            continue;
        }
        m_Hooks.UpdateTeamInCache(team);
        // The changed team has to reach the other members, and the next PumpMaster does that by
        // sending the whole match data again.
        m_bDirty = true;
    }
}

void LobbyProtocol::DrainMatchData()
{
    Docket page;
    uint64_t uFrom = 0;
    bool bApplied = false;
    // Fetched once, since the same bounds serve every page drained in this call.
    const std::array<uint32_t, kLobbySetting_Count> counts = m_Hooks.GetMapCounts();
    while (m_Session.Receive("MatchData", page, &uFrom))
    {
        if (uFrom != m_Session.GetMasterDeviceCode())
        {
            Refuse("MatchData", "not from the master");
            continue;
        }
        // A new record for each page, so a field missing from one page takes its default and not
        // the value of the page before.
        LobbyMatchData data;
        const char* pszWhy = nullptr;
        if (!ReadMatchData(page, counts, data, &pszWhy))
        {
            Refuse("MatchData", pszWhy);
            continue;
        }
        // The master also knows a scheme a member has under its name only.
        Scheme scheme = SchemeMan::IsKnownScheme(data.uSchemeHash) ? SchemeMan::FindScheme(data.uSchemeHash) : Scheme();
        if (!scheme.IsValid() && m_Session.IsMaster())
            scheme = SchemeMan::FindSchemeByName(data.schemeName.c_str());
        for (const LobbyTeam& team : data.teams)
            m_Hooks.UpdateTeamInCache(team);
        // The teams are in the cache by now, so the hook can rely on them. The scheme may still be
        // invalid when this machine does not have it, and the hook has to handle that case.
        m_Hooks.ApplyMatchData(data, scheme);
        bApplied = true;
    }
    if (bApplied)
        m_Hooks.RedrawSlots();
}

bool LobbyProtocol::TakeStartCountdown()
{
    Docket page;
    uint64_t uFrom = 0;
    // Stops at the first page from the master and leaves any later ones queued for the next call.
    // Pages from other devices are refused and used up on the way.
    while (m_Session.Receive("StartCountdown", page, &uFrom))
    {
        if (uFrom == m_Session.GetMasterDeviceCode())
            return true;
        Refuse("StartCountdown", "not from the master");
    }
    return false;
}

bool LobbyProtocol::TakeEnterMatch()
{
    Docket page;
    uint64_t uFrom = 0;
    // Works like TakeStartCountdown: true uses up one page from the master, and false means the
    // queue holds no more of them.
    while (m_Session.Receive("EnterMatch", page, &uFrom))
    {
        if (uFrom == m_Session.GetMasterDeviceCode())
            return true;
        Refuse("EnterMatch", "not from the master");
    }
    return false;
}

void LobbyProtocol::SendStartCountdown() const
{
    Docket page = m_Session.CreatePage("StartCountdown");
    m_Session.Send(page);
}

void LobbyProtocol::SendEnterMatch() const
{
    Docket page = m_Session.CreatePage("EnterMatch");
    m_Session.Send(page);
}

void LobbyProtocol::ToggleReady(uint64_t uRivalCode)
{
    const std::vector<LobbyRival> rivals = LobbyRivals(m_Session);
    const LobbyRival* pRival = FindRival(rivals, uRivalCode);
    // A toggle for an unknown rival or one on another machine is ignored, in line with the device
    // check that DrainReadyReq makes on the receiving side.
    if (!pRival || !pRival->bLocal)
        return;
    // The ready list itself changes only when the master's answer comes.
    const bool bReady = !IsReady(uRivalCode);
    // The lock is set at once, ahead of the answer, and only when asking to be ready. It goes when
    // a not-ready acknowledgement or a reset arrives.
    if (bReady && !IsLocked(uRivalCode))
        m_LockedRivals.push_back(uRivalCode);
    // IsReady does not change until the acknowledgement is drained, so toggling twice before then
    // sends the same wanted state twice and does not take the first request back.
    SendReady("ReadyReq", uRivalCode, bReady);
}

void LobbyProtocol::ResetReady() const
{
    Docket page = m_Session.CreatePage("ReadyRst");
    // The own revision and lists stay as they are here; DrainReadyRst changes them when it
    // receives a reset page.
    page.SetUint32("Revision", m_Revision + 1);
    m_Session.Send(page);
}

void LobbyProtocol::SendTeam(const LobbyTeam& team) const
{
    // Works on a copy because the colour may be replaced. A member that is not the master sends
    // kNoColour, so it never claims a colour of its own.
    LobbyTeam sent = team;
    if (!m_Session.IsMaster())
        sent.uColour = kNoColour;
    Docket page = WriteTeam(m_Session, sent);
    m_Session.Send(page);
}

std::vector<LobbyTeam> LobbyProtocol::BuildTeamOrder() const
{
    std::vector<LobbyTeam> teams;
    const std::vector<LobbyRival> rivals = LobbyRivals(m_Session);
    const uint64_t uOwn = m_Hooks.GetOwnRivalCode();
    auto add = [&](uint64_t uCode, bool bNeedName) {
        LobbyTeam team;
        // The order of the tests matters: the name can be checked only after GetCachedTeam has
        // filled the team. Once kMaxTeams are in, further rivals are passed over, so the order of
        // the calls below decides who gets a place.
        if (teams.size() < kMaxTeams && m_Hooks.GetCachedTeam(uCode, team) && (!bNeedName || !team.name.empty()))
            teams.push_back(std::move(team));
    };
    // A code of 0 means there is no own rival. With own rival 7 and session order 3 (remote), 5
    // (local), 7, the result is 7, 5, 3, provided all are cached and 3 has a name.
    if (uOwn && FindRival(rivals, uOwn))
        add(uOwn, false);
    for (const LobbyRival& rival : rivals)
        if (rival.bLocal && rival.uCode != uOwn)
            add(rival.uCode, false);
    // A remote team without a name is not sent, so it takes no slot.
    for (const LobbyRival& rival : rivals)
        if (!rival.bLocal && rival.uCode != uOwn)
            add(rival.uCode, true);
    return teams;
}

void LobbyProtocol::PumpMaster()
{
    if (!m_Session.IsMaster())
        return;
    const uint32_t uChange = m_Session.GetChangeCount();
    // The counts are compared for being different, not greater, so a counter that wraps round is
    // still noticed.
    if (uChange != m_uRivalChange)
    {
        m_uRivalChange = uChange;
        m_bDirty = true;
    }
    if (!m_bDirty)
        return;
    // Cleared before the hooks are called, so a change marked while the page is being built would
    // still be sent by the next call.
    m_bDirty = false;
    LobbyMatchData data;
    m_Hooks.GetMatchSettings(data);
    data.teams = BuildTeamOrder();
    Docket page = WriteMatchData(m_Session, data);
    m_Session.Send(page);
    LobbyAdvert advert;
    m_Hooks.GetAdvert(advert);
    // The advert counts the session's rivals, not the teams in the page, so a remote rival whose
    // team has no name yet still takes a slot.
    m_Session.SetMatchData(WriteAdvert(m_Session, data, advert, static_cast<uint32_t>(m_Session.GetRivals().size())));
}

// ---------------------------------------------------------------- readers and writers

bool LobbyProtocol::ReadTeam(const Docket& page, LobbyTeam& out, const char** ppszWhy)
{
    // Stands in when the caller passes no place for the reason, so the checks below can write one
    // without testing for null.
    const char* pszWhy = nullptr;
    const char** ppWhy = ppszWhy ? ppszWhy : &pszWhy;
    // Everything is read into a local team and moved to the output at the end, so a refused page
    // leaves the caller's team unchanged.
    LobbyTeam team;
    if (!ReadText(page, "Name", team.name, ppWhy) || !ReadText(page, "LoadoutName", team.loadout, ppWhy))
        return false;
    page.GetUint64("RivalCode", team.uRivalCode);
    uint32_t uColour = kNoColour;
    // Checked at full width, because the value is narrowed to a byte afterwards and 256 would
    // otherwise pass as colour 0.
    if (page.GetUint32("ColourIndex", uColour) && uColour > 3 && uColour != kNoColour)
    {
        *ppWhy = "a colour outside 0 to 3 and not 255";
        return false;
    }
    team.uColour = static_cast<uint8_t>(uColour);
    XtsVector<Docket> grubs;
    if (!ReadList(page, "Grubs", kMaxGrubs, grubs, ppWhy, "more than 4 grubs"))
        return false;
    for (uint32_t i = 0; i < grubs.GetTailSize(); ++i)
    {
        LobbyGrub grub;
        if (!ReadGrub(grubs[i], grub, ppWhy))
            return false;
        team.grubs.push_back(std::move(grub));
    }
    // Without a NumGrubs field, all the grubs sent are in use. With three sent, a count of 2 is
    // accepted and a count of 4 is refused.
    team.uNumGrubs = static_cast<uint32_t>(team.grubs.size());
    uint32_t uNumGrubs = 0;
    if (page.GetUint32("NumGrubs", uNumGrubs))
    {
        // A count past the grubs sent would use grubs nobody described.
        if (uNumGrubs > team.grubs.size())
        {
            *ppWhy = "more grubs in use than grubs sent";
            return false;
        }
        team.uNumGrubs = uNumGrubs;
    }
    Docket appearance;
    // The appearance is optional; without it the nine texts keep their defaults.
    if (page.GetDocket("Appearance", appearance) && appearance.IsValid())
        for (uint32_t i = 0; i < 9; ++i)
            if (!ReadText(appearance, LobbyTeam::kAppearance[i], team.appearance[i], ppWhy))
                return false;
    XtsVector<Docket> themes;
    if (!ReadList(page, "ThemeHashList", kMaxThemes, themes, ppWhy, "more than 64 theme hashes"))
        return false;
    for (uint32_t i = 0; i < themes.GetTailSize(); ++i)
    {
        // An entry without a hash is kept as 0, so the list stays as long as the one received.
        uint32_t uHash = 0;
        themes[i].GetUint32("ThemeHash", uHash);
        team.themeHashes.push_back(uHash);
    }
    out = std::move(team);
    return true;
}

bool LobbyProtocol::ReadMatchData(const Docket& page, const std::array<uint32_t, kLobbySetting_Count>& counts,
                                  LobbyMatchData& out, const char** ppszWhy)
{
    const char* pszWhy = nullptr;
    const char** ppWhy = ppszWhy ? ppszWhy : &pszWhy;
    // Begins as a copy of the caller's data, so fields missing from the page keep the values
    // passed in. The caller's record is replaced only after every check has passed.
    LobbyMatchData data = out;
    page.GetUint32("Mode", data.uMode);
    if (data.uMode > 3)
    {
        *ppWhy = "a round type outside 0 to 3";
        return false;
    }
    page.GetUint32("SchemeHash", data.uSchemeHash);
    if (!ReadText(page, "SchemeName", data.schemeName, ppWhy))
        return false;
    // The count is an exclusive bound: the map switch has two entries, so 0 and 1 pass and 2 is
    // refused. A setting missing from the page is not tested.
    for (uint32_t i = 0; i < kLobbySetting_Count; ++i)
        if (page.GetUint32(c_apszSettingFields[i], data.aSettings[i]) && data.aSettings[i] >= counts[i])
        {
            *ppWhy = "a setting's entry outside its map";
            return false;
        }
    page.GetUint32("Slots", data.uSlots);
    // Tested whether or not the page had the field, so the value passed in must itself be from 1
    // to 4 for a page without it to be accepted.
    if (data.uSlots < 1 || data.uSlots > kMaxSlots)
    {
        *ppWhy = "slots outside 1 to 4";
        return false;
    }
    XtsVector<Docket> teams;
    if (!ReadList(page, "Teams", kMaxTeams, teams, ppWhy, "more than 4 teams"))
        return false;
    // The page's teams replace the old ones. A page without a team list therefore leaves none,
    // unlike the plain fields, which keep their values.
    data.teams.clear();
    for (uint32_t i = 0; i < teams.GetTailSize(); ++i)
    {
        LobbyTeam team;
        if (!ReadTeam(teams[i], team, ppWhy))
            return false;
        data.teams.push_back(std::move(team));
    }
    out = std::move(data);
    return true;
}

Docket LobbyProtocol::WriteTeam(const NetSession& session, const LobbyTeam& team)
{
    Docket page = session.CreatePage("TeamData");
    page.SetString("Name", team.name.c_str());
    page.SetString("LoadoutName", team.loadout.c_str());
    page.SetUint64("RivalCode", team.uRivalCode);
    page.SetUint32("ColourIndex", team.uColour);
    // Always the four grub records, used or not.
    XtsVector<Docket> grubs;
    for (uint32_t i = 0; i < kMaxGrubs; ++i)
    {
        const LobbyGrub empty;
        // Places past the team's own grubs are written from a default record, so the reader can
        // rely on the position of each grub.
        const LobbyGrub& grub = i < team.grubs.size() ? team.grubs[i] : empty;
        Docket grubPage = session.CreatePage("GrubData");
        grubPage.SetString("Name", grub.name.c_str());
        grubPage.SetString("Class", grub.grubClass.c_str());
        grubPage.SetUint32("Index", grub.uIndex);
        XtsVector<Docket> badges;
        // Capped at kMaxBadges, because ReadGrub refuses a whole page with a longer list.
        for (size_t b = 0; b < grub.badges.size() && b < kMaxBadges; ++b)
        {
            Docket badge = session.CreatePage("BadgeData");
            badge.SetString("Name", grub.badges[b].name.c_str());
            badge.SetUint8("Size", grub.badges[b].uSize);
            badges.PushBack(badge);
        }
        grubPage.SetDockets("Badges", badges);
        grubs.PushBack(grubPage);
    }
    page.SetDockets("Grubs", grubs);
    // As kMaxGrubs records are always written, a count capped to the same number passes the
    // reader's test that no more grubs are in use than were sent.
    page.SetUint32("NumGrubs", std::min<uint32_t>(team.uNumGrubs, kMaxGrubs));
    Docket appearance = session.CreatePage("AppearanceData");
    for (uint32_t i = 0; i < 9; ++i)
        appearance.SetString(LobbyTeam::kAppearance[i], team.appearance[i].c_str());
    page.SetDocket("Appearance", appearance);
    // A network game's team names the themes its machine has: at least one
    // (the project's data has one theme, not the four the check once held
    // every machine to).
    QOR_CHECK(!team.themeHashes.empty(), "a network game's team names at least one theme");
    XtsVector<Docket> themes;
    // Hashes past kMaxThemes are left out, since ReadTeam would refuse the team for a longer list.
    for (size_t i = 0; i < team.themeHashes.size() && i < kMaxThemes; ++i)
    {
        Docket theme = session.CreatePage("ThemeHash");
        theme.SetUint32("ThemeHash", team.themeHashes[i]);
        themes.PushBack(theme);
    }
    page.SetDockets("ThemeHashList", themes);
    return page;
}

Docket LobbyProtocol::WriteMatchData(const NetSession& session, const LobbyMatchData& data)
{
    Docket page = session.CreatePage("MatchData");
    page.SetUint32("Mode", data.uMode);
    page.SetUint32("SchemeHash", data.uSchemeHash);
    page.SetString("SchemeName", data.schemeName.c_str());
    for (uint32_t i = 0; i < kLobbySetting_Count; ++i)
        page.SetUint32(c_apszSettingFields[i], data.aSettings[i]);
    page.SetUint32("Slots", data.uSlots);
    // Too many teams are reported, but the page is still written with the first kMaxTeams, which
    // is as many as the reader accepts.
    QOR_CHECK(data.teams.size() <= kMaxTeams, "TeamList.GetTailSize() <= kMaxTeamsPerRound");
    XtsVector<Docket> teams;
    for (size_t i = 0; i < data.teams.size() && i < kMaxTeams; ++i)
        teams.PushBack(WriteTeam(session, data.teams[i]));
    page.SetDockets("Teams", teams);
    return page;
}

Docket LobbyProtocol::WriteAdvert(const NetSession& session, const LobbyMatchData& data, const LobbyAdvert& advert,
                                  uint32_t uSlotsTaken)
{
    // Uses the form name and setting fields of the full match data, but the settings come from the
    // advert's own values, and a taken-slot count stands in place of the teams. PumpMaster hands
    // this page to SetMatchData and does not send it to the members.
    Docket page = session.CreatePage("MatchData");
    page.SetString("HostName", advert.hostName.c_str());
    page.SetUint32("Mode", data.uMode);
    page.SetUint32("SchemeHash", data.uSchemeHash);
    page.SetString("SchemeName", data.schemeName.c_str());
    for (uint32_t i = 0; i < kLobbySetting_Count; ++i)
        page.SetUint32(c_apszSettingFields[i], advert.aValues[i]);
    page.SetUint32("Slots", data.uSlots);
    page.SetUint32("SlotsTaken", uSlotsTaken);
    return page;
}
