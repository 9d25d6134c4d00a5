// The per-grub numbers that make each grub class play differently: 70 class
// values per grub (scale, walking, jumping, falling, sliding, rope and
// jetpack handling, crush damage and more), the class name, the badges and
// the grub's row in the gadget launch-point cache. The values come out of
// the story grammar: the story of a turn start told with the grub's own
// words yields one number per keyword.
//
// Created explicitly once per match run (not through the registry's
// singleton getter); GetInstance reports when there is none yet. Grubs are
// numbered as the grub manager numbers them: team by team, the units of the
// current round. The data block is the snapshot image (5312 bytes, zeroed
// whole, no padding); the launch-point cache is not part of it. Main thread
// only.
#pragma once

#include <cstdint>

#include "grubs/Grubs/GadgetLaunchPointCache.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GrubLimits.h"
#include "xbase/XString.h"

class StoryHelper;

inline constexpr GUID CLSID_GrubStats = {0x5B1E7C42, 0x93A0, 0x4F7D, {0x8E, 0x21, 0xC4, 0x6A, 0x0D, 0x39, 0xB7, 0x58}};

class GrubStats : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GrubStats, XEntityClass)

public:
    static constexpr int32_t kMaxGrubs = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);
    static constexpr int32_t kNumKinds = 70;
    static constexpr int32_t kMaxBadges = 4;
    static constexpr uint32_t kClassNameSize = 32;
    // The kind written at run time by gadgets.
    static constexpr int32_t kKind_GrubAngle = 64;

    struct Data
    {
        int32_t m_LaunchRows[kMaxGrubs];
        char m_ClassNames[kMaxGrubs][kClassNameSize];
        int32_t m_Badges[kMaxGrubs][kMaxBadges];
        float m_Values[kNumKinds * kMaxGrubs];
    };
    static_assert(sizeof(Data) == 5312, "the grub statistics' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data);

    GrubStats();
    ~GrubStats() override;
    static GrubStats* GetInstance();
    // The instance when there is one, without a report.
    static GrubStats* FindInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The keyword of a kind (null outside 0 .. 69), and the kind of a keyword
    // (-1 for none).
    static const char* GetKeyword(int32_t nKind);
    static int32_t FindKind(const char* pszKeyword);

    float GetClassValue(int32_t nKind, int32_t nGrub) const;
    // A grub's value by keyword for the gadgets' seams: fDefault when there is
    // no instance yet, the keyword is not a class value or the grub index is
    // outside the round.
    static float FindClassValue(int32_t nGrub, const char* pszKeyword, float fDefault);
    void SetGrubAngle(int32_t nGrub, float fAngle);

    // Names, badges and launch rows from the match spec's current round;
    // every value zeroed first. In the data-compiling mode the launch-point
    // cache is built and saved, otherwise loaded from its file.
    void SetupForMatch();
    // The 70 values of one grub from "Turn-Start" joined with its story; a
    // keyword the grammar does not give is reported and its value left as
    // SetupForMatch zeroed it.
    void ComputeClassValues(int32_t nGrub, StoryId GrubStory);

    const char* GetClassName(int32_t nGrub) const;
    XString GetClassShortName(int32_t nGrub) const;
    float GetSpeechPitch(int32_t nGrub) const;
    int32_t GetBadge(int32_t nGrub, int32_t nSlot) const;
    int32_t GetLaunchRow(int32_t nGrub) const;
    // Appends the class name of the grub in the team's slot to the story
    // being written.
    void AddClassStoryWords(int32_t nTeam, int32_t nSlot, StoryHelper* pHelper) const;

    // The item's launch direction (optional) and launch point for the grub
    // at the aim fraction, x mirrored by the facing: 0 negates it, 1 keeps
    // it, any other facing makes it 0.
    // Whether the cache holds launch data of the item for the grub's class.
    bool HasLaunchPoint(int32_t nGrub, int32_t nEquip) const;
    void GetLaunchPoint(float* pDirection, int32_t nGrub, int32_t nEquip, int32_t nFacing, float fAim,
                        float* pLaunchPoint) const;

    // Builds the cache over every grub class and equipment item whose meshes
    // exist (the data-compiling mode's step); items without a mesh keep
    // empty entries.
    void BuildLaunchPointCache();

    GadgetLaunchPointCache& GetLaunchPointCache() { return m_LaunchPointCache; }
    const Data& GetData() const { return m_Ld; }
    // Sets one grub's class name as the match set-up does (tests, tools).
    void SetClassName(int32_t nGrub, const char* pszName);

private:
    static bool IsGrub(int32_t nGrub);
    void ResetData();

    static GrubStats* c_pTheInstance;

    Data m_Ld;
    GadgetLaunchPointCache m_LaunchPointCache;
};
