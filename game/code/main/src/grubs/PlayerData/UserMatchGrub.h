// The small value records a grub is described by outside a running match:
// the badge (a named extra costing slots of a grub's fixed budget), the
// match grub (a grub as its team will play it) and the loadout line (a
// stored pick of a stable grub and the badges chosen for it). Plain values:
// copies copy every field and hold no handles.
#pragma once

#include <cstdint>

#include "xbase/XString.h"

inline constexpr uint32_t kMaxBadgesPerGrub = 4;
inline constexpr uint32_t kMaxBadgeSlots = 4;

struct GrubBadge
{
    XString m_Name;
    uint8_t m_Slots = 1;
    // Copied with the badge; the stable grub's filtered cursor passes over
    // badges where it is zero.
    uint8_t m_Value = 0;

    // What every failed badge lookup answers: no name, one slot.
    static const GrubBadge& Empty();
};

// The front-end player-slot asset of a class ("FEPlayerSlotEmpty" for a
// class the table lacks).
const char* GetClassSlotAsset(const char* pszClass);

class UserMatchGrub
{
public:
    const XString& GetName() const { return m_Name; }
    void SetName(const char* pszName) { m_Name = pszName; }
    uint32_t GetStableSlot() const { return m_StableSlot; }
    void SetStableSlot(uint32_t uSlot) { m_StableSlot = uSlot; }
    const XString& GetClass() const { return m_Class; }
    const XString& GetClassSlotAsset() const { return m_ClassSlotAsset; }
    void SetClass(const char* pszClass);
    uint8_t GetNumBadges() const { return m_NumBadges; }
    uint8_t GetSlotsFree() const { return m_SlotsFree; }

    // The badge at the index; outside the count, reported, the empty badge.
    const GrubBadge& GetBadge(uint32_t uIndex) const;
    // Refused (reported) when four badges are worn or the badge needs more
    // slots than are free.
    void AddBadge(const GrubBadge& badge);
    // The first badge of that exact name gives its slots back; later
    // badges move down. A name not worn is reported.
    void RemoveBadge(const char* pszName);

private:
    XString m_Name;
    uint32_t m_StableSlot = 0;
    XString m_Class;
    XString m_ClassSlotAsset;
    uint8_t m_NumBadges = 0;
    uint8_t m_SlotsFree = kMaxBadgeSlots;
    GrubBadge m_Badges[kMaxBadgesPerGrub];
};

class UserLoadoutGrub
{
public:
    static constexpr uint8_t kEmptySlot = 255;

    uint8_t GetStableSlot() const { return m_StableSlot; }
    void SetStableSlot(uint8_t uSlot) { m_StableSlot = uSlot; }
    bool IsEmpty() const { return m_StableSlot == kEmptySlot; }
    uint8_t GetNumBadges() const { return m_NumBadges; }
    // Outside the count, reported, the empty text.
    const XString& GetBadgeName(uint32_t uIndex) const;
    // Appends below four only (reported beyond).
    void AddBadgeName(const char* pszName);
    void ClearBadges() { m_NumBadges = 0; }

private:
    uint8_t m_StableSlot = kEmptySlot;
    XString m_BadgeNames[kMaxBadgesPerGrub];
    uint8_t m_NumBadges = 0;
};
