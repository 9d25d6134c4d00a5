// A player's stable: sixteen grubs (some owned, some for sale, decided by
// progress criteria), up to ten named loadouts (a loadout picks up to four
// of the grubs and their badges; the front end shows loadouts as the
// player's teams), one appearance and the current loadout. Computer teams
// have stables too. A team entering a match is built from a stable.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/PlayerData/UserMatchGrub.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "xbase/XString.h"
#include "xplatform/XPlatformPlayers.h"

inline constexpr uint32_t kMaxGrubsPerStable = 16;
inline constexpr uint32_t kMaxLoadoutsPerStable = 10;
inline constexpr uint32_t kMaxGrubsPerLoadout = 4;
inline constexpr uint8_t kNoLoadout = 255;
// The achievement a purchase may earn (the grub class one).
inline constexpr uint32_t kPurchaseAchievement = 5;

class UserStableGrub
{
public:
    const XString& GetName() const { return m_Name; }
    void SetName(const char* pszName) { m_Name = pszName ? pszName : ""; }
    const XString& GetClass() const { return m_Class; }
    void SetClass(const char* pszClass) { m_Class = pszClass ? pszClass : ""; }
    const XPlatform::Gamer& GetOwner() const { return m_Owner; }
    void SetOwner(const XPlatform::Gamer& owner) { m_Owner = owner; }
    uint32_t GetPrice() const { return m_Price; }
    void SetPrice(uint32_t uPrice) { m_Price = uPrice; }
    uint32_t GetOwnedLock() const { return m_OwnedLock; }
    void SetOwnedLock(uint32_t uLock) { m_OwnedLock = uLock; }
    uint32_t GetForSaleLock() const { return m_ForSaleLock; }
    void SetForSaleLock(uint32_t uLock) { m_ForSaleLock = uLock; }

    bool IsOwned() const;
    bool IsForSale() const;
    // Completes the owned lock for the owner and asks whether that earned
    // the class achievement.
    void Purchase();

    // The badge of that exact name, else the empty badge.
    const GrubBadge& FindBadge(const char* pszName) const;
    void AddBadge(const GrubBadge& badge) { m_BadgeList.push_back(badge); }
    uint32_t GetNumBadges() const { return static_cast<uint32_t>(m_BadgeList.size()); }

    // A cursor over the badge list: each step answers the badge at the
    // position and moves on; past the end it answers the empty badge and
    // stays. The filtered step also passes over following badges whose
    // second value is zero.
    class BadgeCursor
    {
    public:
        explicit BadgeCursor(const UserStableGrub& grub) : m_pList(&grub.m_BadgeList) {}
        const GrubBadge& Next();
        const GrubBadge& NextFiltered();

    private:
        const std::vector<GrubBadge>* m_pList;
        size_t m_Position = 0;
    };

private:
    XString m_Name;
    XString m_Class;
    std::vector<GrubBadge> m_BadgeList;
    XPlatform::Gamer m_Owner;
    uint32_t m_OwnedLock = 1;
    uint32_t m_ForSaleLock = 1;
    uint32_t m_Price = 0;
};

class UserStableLoadout
{
public:
    uint8_t GetNumGrubs() const { return m_NumGrubs; }
    // Beyond the count, reported: null, respectively nothing.
    const UserLoadoutGrub* GetGrub(uint32_t uSlot) const;
    void SetGrub(uint32_t uSlot, const UserLoadoutGrub& line);
    void AddGrub(const UserLoadoutGrub& line);
    void RemoveGrub(uint32_t uSlot);
    const XString& GetName() const { return m_Name; }
    void SetName(const char* pszName) { m_Name = pszName ? pszName : ""; }

private:
    uint8_t m_NumGrubs = 0;
    UserLoadoutGrub m_Grubs[kMaxGrubsPerLoadout];
    XString m_Name;
};

class UserStableData
{
public:
    const XString& GetName() const { return m_Name; }
    void SetName(const char* pszName) { m_Name = pszName ? pszName : ""; }

    // From 16 up, reported, null.
    const UserStableGrub* GetGrub(uint32_t uSlot) const;
    UserStableGrub* GetGrub(uint32_t uSlot);

    uint8_t GetNumLoadouts() const { return m_NumLoadouts; }
    uint8_t GetCurrentLoadout() const { return m_CurrentLoadout; }
    // Beyond the count, reported: null, respectively nothing.
    const UserStableLoadout* GetLoadout(uint32_t uSlot) const;
    void SetLoadout(uint32_t uSlot, const UserStableLoadout& loadout);
    // The new slot; 255 (reported) when the stable is full or a loadout
    // of that exact name exists.
    uint8_t AddLoadout(const UserStableLoadout& loadout);
    // The current loadout follows its loadout, or falls back to the first
    // (none when none is left).
    void RemoveLoadout(uint32_t uSlot);
    void RemoveAllLoadouts();
    void SetCurrentLoadout(uint32_t uSlot);

    bool IsAvailableInClassic() const { return m_AvailableInClassic != 0; }
    void SetAvailableInClassic(bool b) { m_AvailableInClassic = b ? 1 : 0; }
    bool IsAvailableInNormal() const { return m_AvailableInNormal != 0; }
    void SetAvailableInNormal(bool b) { m_AvailableInNormal = b ? 1 : 0; }
    const UserTeamAppearance& GetAppearance() const { return m_Appearance; }
    UserTeamAppearance& GetAppearance() { return m_Appearance; }
    void SetAppearance(const UserTeamAppearance& appearance) { m_Appearance = appearance; }

    bool HasGrubNamed(const char* pszName) const;
    bool HasLoadoutNamed(const char* pszName) const;
    // Names count UTF-8 characters (1 to 16). Neither kind may start with
    // a space or tab, a grub name may not end with one either; '"' and
    // control characters are refused (the save cannot store them).
    static bool IsValidGrubName(const char* pszName);
    static bool IsValidLoadoutName(const char* pszName);
    void RenameOwnedGrub(uint32_t uSlot, const char* pszName);

    // The first grub for sale with that exact name, else null.
    const UserStableGrub* FindGrubByName(const char* pszName) const;
    // The first grub for sale of that class, else null.
    const UserStableGrub* FindGrubForSale(const char* pszClass) const;
    bool HasForSaleGrubNamed(const char* pszName) const { return FindGrubByName(pszName) != nullptr; }
    bool HasGrubForSale() const;

    // The match grub of a loadout line; false (reported) for a line that
    // names no stable grub, which then builds nothing.
    bool BuildMatchGrub(const UserLoadoutGrub& line, UserMatchGrub& grub) const;
    void SetTeamFromLoadout(UserTeamData& team, const UserStableLoadout& loadout) const;
    void SetTeamFromLoadoutSlot(UserTeamData& team, uint32_t uSlot) const;
    void SetTeamFromStable(UserTeamData& team) const;
    void SetTeamFromFirstGrubs(UserTeamData& team) const;
    // The classic round's team: all soldiers, others made soldiers when
    // the stable lacks four.
    void SetTeamFromSoldiers(UserTeamData& team) const;

private:
    void StartTeam(UserTeamData& team, const char* pszLoadoutName) const;

    XString m_Name;
    UserStableGrub m_GrubList[kMaxGrubsPerStable];
    UserStableLoadout m_Loadouts[kMaxLoadoutsPerStable];
    UserTeamAppearance m_Appearance;
    uint8_t m_AvailableInClassic = 0;
    uint8_t m_AvailableInNormal = 0;
    uint8_t m_NumLoadouts = 0;
    uint8_t m_CurrentLoadout = kNoLoadout;
};
