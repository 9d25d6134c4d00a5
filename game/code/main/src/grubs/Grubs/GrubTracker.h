// The round's directory of grubs by round index: where a grub is (the
// position of its physics avatar), which in-play grub is nearest to or
// farthest from a point or another grub, and single facts of a grub (team,
// health, in-play and poisoned flags, name, poser). The grub manager adds
// the grubs in round-index order as it creates them.
//
// A singleton entity of the match's task tree. Every per-grub question
// checks its index against the number tracked: a bad index is reported and
// answered neutrally (-1, a zero position, false, an empty name, no
// poser). Searches compare squared distances in index order, so ties go to
// the lower index. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GrubLimits.h"
#include "xbase/XString.h"

class Grub;
class GrubPoserLink;

inline constexpr GUID CLSID_GrubTracker = {0x2F6A91C3, 0x5D0B, 0x4E8A, {0xB3, 0x17, 0x64, 0xC2, 0x9E, 0x05, 0xA8, 0x3D}};

class GrubTracker : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GrubTracker, XEntityClass)

public:
    static constexpr uint32_t kMaxGrubsPerRound = GrubLimits::kMaxGrubsPerRound;
    // The entries' round indices and the count.
    static constexpr uint32_t kOwnDataSize = kMaxGrubsPerRound * 4 + 4;

    GrubTracker();
    ~GrubTracker() override;
    static GrubTracker* GetInstance() { return c_pTheInstance; }

    // Empties the list (the start of each match run).
    void Initialise() override;
    // The entries (as round indices) and the count.
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // Appends the grub; refused (reported) when 16 are tracked already.
    void AddGrub(Grub* pGrub);
    uint32_t GetCount() const { return m_Count; }
    Grub* GetGrub(int32_t nIndex) const;

    // The avatar's x and y ((0, 0) for a bad index or a grub without a
    // live avatar); false when there was no position to read.
    bool GetGrubPosition(int32_t nIndex, float& x, float& y) const;
    // The grub manager's current grub.
    bool GetCurrentGrubPosition(float& x, float& y) const;
    TrackableHandle GetGrubHandle(int32_t nIndex) const;
    int32_t GetGrubTeam(int32_t nIndex) const;
    int32_t GetGrubHealth(int32_t nIndex) const;
    bool IsGrubInPlay(int32_t nIndex) const;
    bool IsGrubPoisoned(int32_t nIndex) const;
    XString GetGrubName(int32_t nIndex) const;
    // Null for a bad index.
    GrubPoserLink* GetGrubPoser(int32_t nIndex) const;
    bool IsGrubUnderWater(int32_t nIndex) const;
    // State bits Stable and Blasted of the current grub (false without one).
    bool IsCurrentGrubStable() const;
    bool IsCurrentGrubBlasted() const;

    // Round indices of in-play grubs, -1 when none qualifies.
    int32_t FindNearestGrub(float x, float y) const;
    int32_t FindFarthestGrub(float x, float y) const;
    int32_t FindNearestGrubTo(int32_t nIndex) const;
    int32_t FindNearestTeamMate(int32_t nIndex) const;
    int32_t FindNearestOtherTeamGrub(int32_t nIndex) const;

    // The grub's avatar position ((0, 0) and false for no grub or no live
    // avatar).
    static bool ReadPosition(const Grub* pGrub, float& x, float& y);

private:
    enum class TeamFilter
    {
        kAny,
        kSame,
        kOther,
    };
    bool IsTracked(int32_t nIndex) const;
    int32_t FindNearestTo(int32_t nIndex, TeamFilter eFilter) const;
    // The in-play grub (other than nSkip, of the team filter relative to
    // nTeam) nearest to or farthest from the point.
    int32_t FindBest(float x, float y, bool bFarthest, int32_t nSkip, TeamFilter eFilter, int32_t nTeam) const;

    static GrubTracker* c_pTheInstance;

    Grub* m_Grubs[kMaxGrubsPerRound] = {};
    uint32_t m_Count = 0;
};
