/*
 * Keeps a grub's class and badge records consistent while teams are put together. A class change
 * also looks up the matching slot asset, and worn badges draw on one budget of free slots that
 * adding lowers and removing refills. Badges lie packed from index 0, so the count alone tells
 * which entries are in use. Failed lookups answer shared empty objects, so callers always get a
 * valid reference.
 */
#include "grubs/PlayerData/UserMatchGrub.h"

#include <cstring>

#include "xbase/XDebug.h"

namespace
{
struct ClassName
{
    const char* pszClass;
    const char* pszAsset;
};
// Searched in order; the end entry answers any other class.
constexpr ClassName c_ClassNames[] = {
    {"Soldier", "FEPlayerSlot02"},
    {"Heavy", "FEPlayerSlot01"},
    {"Scout", "FEPlayerSlot03"},
    {"Scientist", "FEPlayerSlot04"},
    {nullptr, "FEPlayerSlotEmpty"},
};

const XString& EmptyText()
{
    static const XString s_Empty;
    return s_Empty;
}
} // namespace

const GrubBadge& GrubBadge::Empty()
{
    static const GrubBadge s_Empty;
    return s_Empty;
}

const char* GetClassSlotAsset(const char* pszClass)
{
    const ClassName* p = c_ClassNames;
    // A null class matches no row, so the search runs to the end entry, whose asset is then
    // returned.
    for (; p->pszClass; ++p)
        if (pszClass && std::strcmp(p->pszClass, pszClass) == 0)
            break;
    return p->pszAsset;
}

void UserMatchGrub::SetClass(const char* pszClass)
{
    m_Class = pszClass ? pszClass : "";
    m_ClassSlotAsset = ::GetClassSlotAsset(m_Class);
}

const GrubBadge& UserMatchGrub::GetBadge(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_NumBadges, "Index < m_NumBadges"))
        return GrubBadge::Empty();
    return m_Badges[uIndex];
}

void UserMatchGrub::AddBadge(const GrubBadge& badge)
{
    QOR_CHECK(m_NumBadges < kMaxBadgesPerGrub, "m_NumBadges < kMaxBadgesPerGrub");
    QOR_CHECK(m_SlotsFree > 0, "m_SlotsFree > 0");
    QOR_CHECK(badge.m_Slots > 0, "Badge.m_Slots > 0");
    QOR_CHECK(badge.m_Slots <= m_SlotsFree, "Badge.m_Slots <= m_SlotsFree");
    // Three worn badges of one slot leave one free, so a badge of two slots is turned away here.
    if (badge.m_Slots > m_SlotsFree || m_NumBadges >= kMaxBadgesPerGrub)
        return;
    m_Badges[m_NumBadges++] = badge;
    m_SlotsFree = static_cast<uint8_t>(m_SlotsFree - badge.m_Slots);
}

void UserMatchGrub::RemoveBadge(const char* pszName)
{
    uint32_t uIndex = 0;
    while (uIndex < m_NumBadges && !(m_Badges[uIndex].m_Name == (pszName ? pszName : "")))
        ++uIndex;
    if (!QOR_CHECK(uIndex < m_NumBadges, "Index < m_NumBadges && \"badge to be removed not found\""))
        return;
    m_SlotsFree = static_cast<uint8_t>(m_SlotsFree + m_Badges[uIndex].m_Slots);
    // With badges of 1, 2 and 1 slots, removing the middle one frees 2 and moves the last to index
    // 1.
    for (uint32_t u = uIndex + 1; u < m_NumBadges; ++u)
        m_Badges[u - 1] = m_Badges[u];
    m_Badges[--m_NumBadges] = GrubBadge();
}

const XString& UserLoadoutGrub::GetBadgeName(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_NumBadges, "Index < m_NumBadges"))
        return EmptyText();
    return m_BadgeNames[uIndex];
}

void UserLoadoutGrub::AddBadgeName(const char* pszName)
{
    if (!QOR_CHECK(m_NumBadges < kMaxBadgesPerGrub, "m_NumBadges < kMaxBadgesPerGrub"))
        return;
    // A null name is stored as empty text and still uses up one of the places.
    m_BadgeNames[m_NumBadges++] = pszName ? pszName : "";
}
