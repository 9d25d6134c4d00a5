/*
 * Checks stable names, keeps the loadout list packed with a valid current index, and builds match
 * teams. A team build sets the shared details in StartTeam, then copies grubs over one by one.
 * With a loadout, BuildMatchGrub resolves each line's slot and badge names against the stable, so
 * a loadout holds references and no grub data of its own. Ownership and sale status are asked of
 * the progress tracking on every call. A slot that fails its check is reported through QOR_CHECK
 * and the call then changes nothing or returns null, false or kNoLoadout.
 */
#include "grubs/PlayerData/UserStableData.h"

#include <cstring>

#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kMaxNameChars = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The rules both kinds of name share: 1 to 16 characters (bytes that are
// not UTF-8 continuation bytes), no leading blank, and nothing the save's
// text form cannot hold (a quote or a control character).
// Whether the bytes are well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, surrogate or code point past
// U+10FFFF. A name read back from the save or shown by the fonts must
// decode the same everywhere.
bool IsWellFormedUtf8(const char* pszText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pszText);
    while (*p)
    {
        const unsigned char c = *p;
        uint32_t uMore = 0;
        uint32_t uCode = 0;
        uint32_t uMin = 0;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        // The lead byte gives the number of bytes to follow, its own payload bits and the smallest
        // code point that needs this length. For C3 A9: one more byte, payload 3, then (3 << 6) |
        // 0x29 = 0xE9, which is above the minimum of 0x80.
        if ((c & 0xE0) == 0xC0)
            uMore = 1, uCode = c & 0x1Fu, uMin = 0x80;
        else if ((c & 0xF0) == 0xE0)
            uMore = 2, uCode = c & 0x0Fu, uMin = 0x800;
        else if ((c & 0xF8) == 0xF0)
            uMore = 3, uCode = c & 0x07u, uMin = 0x10000;
        else
            return false;
        ++p;
        for (uint32_t u = 0; u < uMore; ++u, ++p)
        {
            // The terminating zero fails this test too, so a sequence cut short by the end of the
            // string is refused before anything past it is read.
            if ((*p & 0xC0) != 0x80)
                return false;
            uCode = (uCode << 6) | (*p & 0x3Fu);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
        if (uCode < uMin || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF))
            return false;
    }
    return true;
}

bool IsValidName(const char* pszName, bool bMayEndBlank)
{
    if (!pszName || !pszName[0] || IsBlank(pszName[0]) || !IsWellFormedUtf8(pszName))
        return false;
    uint32_t uChars = 0;
    size_t nLength = 0;
    for (const char* p = pszName; *p; ++p, ++nLength)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '"')
            return false;
        // Counts each character at its first byte, so sixteen two-byte letters pass as 16
        // characters although nLength reaches 32.
        if ((c & 0xC0) != 0x80)
            ++uChars;
    }
    if (uChars > kMaxNameChars)
        return false;
    // nLength is in bytes, as the index needs. The empty name was refused at the top, so there is
    // a last byte to look at.
    return bMayEndBlank || !IsBlank(pszName[nLength - 1]);
}
} // namespace

bool UserStableGrub::IsOwned() const
{
    return ProgressTracking::IsUnlocked(m_Owner.GetCode(), m_OwnedLock);
}

// Being owned wins: a bought grub leaves the sale even while its for-sale lock stays unlocked.
bool UserStableGrub::IsForSale() const
{
    return !IsOwned() && ProgressTracking::IsUnlocked(m_Owner.GetCode(), m_ForSaleLock);
}

// Works on the lock alone; the price is neither read nor charged here. The lock is completed first
// so that the achievement check sees this purchase.
void UserStableGrub::Purchase()
{
    ProgressTracking::CompleteObjective(m_Owner.GetCode(), m_OwnedLock);
    GetRoundLogicHooks().CheckAchievement(m_Owner.GetCode(), kPurchaseAchievement);
}

// The result refers into the badge list, so a later AddBadge may leave it dangling. With duplicate
// names the first badge wins.
const GrubBadge& UserStableGrub::FindBadge(const char* pszName) const
{
    for (const GrubBadge& badge : m_BadgeList)
        if (badge.m_Name == (pszName ? pszName : ""))
            return badge;
    return GrubBadge::Empty();
}

const GrubBadge& UserStableGrub::BadgeCursor::Next()
{
    if (m_Position >= m_pList->size())
        return GrubBadge::Empty();
    return (*m_pList)[m_Position++];
}

// The skipping happens after the answer is picked, so the badge at the starting position is
// returned whatever its value. With values 0, 0, 5, 0 the first call answers badge 0 and moves to
// 2, the second answers badge 2 and moves to the end.
const GrubBadge& UserStableGrub::BadgeCursor::NextFiltered()
{
    if (m_Position >= m_pList->size())
        return GrubBadge::Empty();
    const GrubBadge& badge = (*m_pList)[m_Position++];
    while (m_Position < m_pList->size() && (*m_pList)[m_Position].m_Value == 0)
        ++m_Position;
    return badge;
}

const UserLoadoutGrub* UserStableLoadout::GetGrub(uint32_t uSlot) const
{
    if (!QOR_CHECK(uSlot < m_NumGrubs, "Slot < m_NumGrubs"))
        return nullptr;
    return &m_Grubs[uSlot];
}

void UserStableLoadout::SetGrub(uint32_t uSlot, const UserLoadoutGrub& line)
{
    if (QOR_CHECK(uSlot < m_NumGrubs, "Slot < m_NumGrubs"))
        m_Grubs[uSlot] = line;
}

void UserStableLoadout::AddGrub(const UserLoadoutGrub& line)
{
    if (QOR_CHECK(m_NumGrubs < kMaxGrubsPerLoadout, "m_NumGrubs < kMaxGrubsPerLoadout"))
        m_Grubs[m_NumGrubs++] = line;
}

// Later lines move up to keep the used ones contiguous, so slots and pointers from GetGrub may
// mean another line afterwards. Removing 1 of four moves 2 and 3 down by one and resets entry 3.
void UserStableLoadout::RemoveGrub(uint32_t uSlot)
{
    if (!QOR_CHECK(uSlot < m_NumGrubs, "Slot < m_NumGrubs"))
        return;
    for (uint32_t u = uSlot + 1; u < m_NumGrubs; ++u)
        m_Grubs[u - 1] = m_Grubs[u];
    m_Grubs[--m_NumGrubs] = UserLoadoutGrub();
}

// Bounded by the array and not by a count: all sixteen entries always exist, whether owned, for
// sale or neither.
const UserStableGrub* UserStableData::GetGrub(uint32_t uSlot) const
{
    if (!QOR_CHECK(uSlot < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
        return nullptr;
    return &m_GrubList[uSlot];
}

UserStableGrub* UserStableData::GetGrub(uint32_t uSlot)
{
    if (!QOR_CHECK(uSlot < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
        return nullptr;
    return &m_GrubList[uSlot];
}

const UserStableLoadout* UserStableData::GetLoadout(uint32_t uSlot) const
{
    if (!QOR_CHECK(uSlot < m_NumLoadouts, "Slot < m_NumLoadouts"))
        return nullptr;
    return &m_Loadouts[uSlot];
}

void UserStableData::SetLoadout(uint32_t uSlot, const UserStableLoadout& loadout)
{
    if (QOR_CHECK(uSlot < m_NumLoadouts, "Slot < m_NumLoadouts"))
        m_Loadouts[uSlot] = loadout;
}

// The current loadout is left alone, so even the first loadout added becomes current only through
// SetCurrentLoadout.
uint8_t UserStableData::AddLoadout(const UserStableLoadout& loadout)
{
    if (!QOR_CHECK(m_NumLoadouts < kMaxLoadoutsPerStable, "m_NumLoadouts < kMaxLoadoutsPerStable"))
        return kNoLoadout;
    if (!QOR_CHECK(!HasLoadoutNamed(loadout.GetName()), "attempting to add a loadout with a duplicate name - ignored"))
        return kNoLoadout;
    m_Loadouts[m_NumLoadouts] = loadout;
    return m_NumLoadouts++;
}

void UserStableData::RemoveLoadout(uint32_t uSlot)
{
    QOR_CHECK(m_NumLoadouts > 0, "m_NumLoadouts > 0");
    if (!QOR_CHECK(uSlot < m_NumLoadouts, "Slot < m_NumLoadouts"))
        return;
    // Runs before the count drops, so a count of 1 means the last loadout is going. With four
    // loadouts and current 2, removing 0 gives current 1, removing 2 gives 0, and removing 3
    // leaves 2.
    if (uSlot == m_CurrentLoadout)
        m_CurrentLoadout = m_NumLoadouts == 1 ? kNoLoadout : 0;
    else if (m_CurrentLoadout != kNoLoadout && uSlot < m_CurrentLoadout)
        --m_CurrentLoadout;
    for (uint32_t u = uSlot + 1; u < m_NumLoadouts; ++u)
        m_Loadouts[u - 1] = m_Loadouts[u];
    m_Loadouts[--m_NumLoadouts] = UserStableLoadout();
}

// Taking the last one each time avoids any shifting, and the final removal sets the current
// loadout to kNoLoadout.
void UserStableData::RemoveAllLoadouts()
{
    while (m_NumLoadouts > 0)
        RemoveLoadout(m_NumLoadouts - 1u);
}

void UserStableData::SetCurrentLoadout(uint32_t uSlot)
{
    QOR_CHECK(m_NumLoadouts > 0, "m_NumLoadouts > 0");
    if (QOR_CHECK(uSlot < m_NumLoadouts, "Slot < m_NumLoadouts"))
        m_CurrentLoadout = static_cast<uint8_t>(uSlot);
}

// Looks at all sixteen grubs regardless of ownership, unlike FindGrubByName, which sees only those
// for sale.
bool UserStableData::HasGrubNamed(const char* pszName) const
{
    for (const UserStableGrub& grub : m_GrubList)
        if (grub.GetName() == (pszName ? pszName : ""))
            return true;
    return false;
}

bool UserStableData::HasLoadoutNamed(const char* pszName) const
{
    for (uint32_t u = 0; u < m_NumLoadouts; ++u)
        if (m_Loadouts[u].GetName() == (pszName ? pszName : ""))
            return true;
    return false;
}

bool UserStableData::IsValidGrubName(const char* pszName) { return IsValidName(pszName, false); }
bool UserStableData::IsValidLoadoutName(const char* pszName) { return IsValidName(pszName, true); }

// Stores the name as given; IsValidGrubName is not consulted here.
void UserStableData::RenameOwnedGrub(uint32_t uSlot, const char* pszName)
{
    if (!QOR_CHECK(uSlot < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
        return;
    if (QOR_CHECK(m_GrubList[uSlot].IsOwned(), "m_GrubList[Slot].IsOwned()"))
        m_GrubList[uSlot].SetName(pszName);
}

const UserStableGrub* UserStableData::FindGrubByName(const char* pszName) const
{
    for (const UserStableGrub& grub : m_GrubList)
        if (grub.IsForSale() && grub.GetName() == (pszName ? pszName : ""))
            return &grub;
    return nullptr;
}

const UserStableGrub* UserStableData::FindGrubForSale(const char* pszClass) const
{
    for (const UserStableGrub& grub : m_GrubList)
        if (grub.IsForSale() && grub.GetClass() == (pszClass ? pszClass : ""))
            return &grub;
    return nullptr;
}

bool UserStableData::HasGrubForSale() const
{
    for (const UserStableGrub& grub : m_GrubList)
        if (grub.IsForSale())
            return true;
    return false;
}

bool UserStableData::BuildMatchGrub(const UserLoadoutGrub& line, UserMatchGrub& grub) const
{
    // An empty line (255) or any other slot past the stable names no grub:
    // building from it would read past the sixteen.
    if (!QOR_CHECK(line.GetStableSlot() < kMaxGrubsPerStable, "Slot < kMaxGrubsPerStable"))
        return false;
    const UserStableGrub& source = m_GrubList[line.GetStableSlot()];
    // Starts from a fresh grub so that nothing from an earlier use of the caller's object, such as
    // its badges, is carried over.
    grub = UserMatchGrub();
    grub.SetName(source.GetName());
    grub.SetStableSlot(line.GetStableSlot());
    grub.SetClass(source.GetClass());
    // A badge name the stable grub does not have is passed on as the empty badge, not skipped.
    for (uint32_t u = 0; u < line.GetNumBadges(); ++u)
        grub.AddBadge(source.FindBadge(line.GetBadgeName(u)));
    return true;
}

// Sets only what all builds share and leaves the team's grubs to the caller.
void UserStableData::StartTeam(UserTeamData& team, const char* pszLoadoutName) const
{
    team.SetName(m_Name);
    team.SetLoadoutName(pszLoadoutName);
    team.SetAppearance(m_Appearance);
    team.SetIsAI(false);
}

void UserStableData::SetTeamFromLoadout(UserTeamData& team, const UserStableLoadout& loadout) const
{
    StartTeam(team, loadout.GetName());
    team.SetNumGrubs(0);
    for (uint32_t u = 0; u < loadout.GetNumGrubs(); ++u)
    {
        const UserLoadoutGrub* pLine = loadout.GetGrub(u);
        if (!QOR_CHECK(pLine != nullptr, "SourceLoadoutGrub != 0"))
            continue;
        // A line that cannot be built is left out, so the team may be smaller than the loadout:
        // lines for slots 3, 255 and 7 add only the grubs of 3 and 7.
        UserMatchGrub grub;
        if (BuildMatchGrub(*pLine, grub))
            team.AddGrub(grub);
    }
}

void UserStableData::SetTeamFromLoadoutSlot(UserTeamData& team, uint32_t uSlot) const
{
    if (QOR_CHECK(uSlot < m_NumLoadouts, "Slot < m_NumLoadouts"))
        SetTeamFromLoadout(team, m_Loadouts[uSlot]);
}

void UserStableData::SetTeamFromStable(UserTeamData& team) const
{
    // kNoLoadout is 255 and the count is at most ten, so this one comparison also covers having no
    // current loadout.
    if (m_CurrentLoadout < m_NumLoadouts)
    {
        SetTeamFromLoadoutSlot(team, m_CurrentLoadout);
        return;
    }
    QOR_CHECK(false, "Does this ever happen");
    SetTeamFromFirstGrubs(team);
}

// Takes the leading stable slots as they are, without asking whether they are owned and without
// badges.
void UserStableData::SetTeamFromFirstGrubs(UserTeamData& team) const
{
    StartTeam(team, "");
    for (uint32_t u = 0; u < kMaxVersusGameGrubs; ++u)
    {
        UserMatchGrub grub;
        grub.SetName(m_GrubList[u].GetName());
        grub.SetStableSlot(u);
        grub.SetClass(m_GrubList[u].GetClass());
        team.AddGrub(grub);
    }
}

// Grubs already in the team count towards the limit, since both passes stop on the team's own
// count.
void UserStableData::SetTeamFromSoldiers(UserTeamData& team) const
{
    StartTeam(team, "");
    auto add = [&](bool bSoldiers) {
        for (uint32_t u = 0; u < kMaxGrubsPerStable && team.GetNumGrubs() < kMaxVersusGameGrubs; ++u)
        {
            // The flag selects soldiers in the first pass and everyone else in the second, so no
            // stable slot is taken twice. With soldiers only in slots 1, 4 and 9, the first pass
            // adds those and the second fills up with slot 0.
            if ((m_GrubList[u].GetClass() == "Soldier") != bSoldiers)
                continue;
            UserMatchGrub grub;
            grub.SetName(m_GrubList[u].GetName());
            grub.SetStableSlot(u);
            // Only the match grub's class is forced; the stable grub keeps its own, and the name
            // and slot still point back to it.
            grub.SetClass("Soldier");
            team.AddGrub(grub);
        }
    };
    add(true);
    // A shortage is reported but not final: the second pass then fills the remaining places.
    if (QOR_CHECK(team.GetNumGrubs() >= kMaxVersusGameGrubs, "failed to find four soldier grubs in stable"))
        return;
    add(false);
    QOR_CHECK(team.GetNumGrubs() >= kMaxVersusGameGrubs, "why are there less than 4 grubs in this stable? Seriously??");
}
