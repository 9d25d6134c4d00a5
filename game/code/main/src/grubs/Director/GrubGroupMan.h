// The teams' voices: game events from grubs, gadgets, payloads, crates and
// the turn and round logic come here, and the manager picks the grub that
// speaks and the line (a speech bucket, one of 71 fixed names, each a sound
// event of the team's speech bank) or has the scene director play a short
// scene around the grub.
//
// The team and grub facts (speech banks, classes, the current grub, the
// nearest grubs, alliances) live above this library; they come through
// GrubGroupManHooks, which the grubs install. Lines go to the sound
// manager's speech queue and scenes to the director. While the computer
// player simulates a shot nothing is said and no scene starts.
//
// One instance ("c_pTheInstance == 0"), created through the class registry.
// Its fields are simulated state (the 80-byte block plus the suspended
// flag). Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/PropertyArray.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"

// What the manager asks of the game around it. The output rows and the clock
// reach the services by default (the sound manager's speech queue, the scene
// director, the task manager's clock and simulation flag); the fact rows know
// no match until the grubs install theirs: no team, no grub, no alliance.
class GrubGroupManHooks
{
public:
    virtual ~GrubGroupManHooks() = default;

    virtual bool IsSimulating();
    // The logical clock in milliseconds.
    virtual uint32_t GetGameTime();
    // Plays the line "<bank>/<line>" for the grub unless it already has one
    // playing or queued.
    virtual void PlaySpeech(uint32_t uGrub, const char* pszBank, const char* pszLine);
    // A scene of the category with the actor (and a second actor when
    // valid); a scene name narrows the choice, null for any.
    virtual void PlayScene(const char* pszCategory, TrackableHandle hActor, const char* pszScene,
                           TrackableHandle hSecond);

    // Team facts of the match specification ("" when unknown).
    virtual const char* GetTeamSpeechBank(int32_t nTeam) { return ""; }
    virtual const char* GetTeamGrubClass(int32_t nTeam, int32_t nUnit) { return ""; }
    virtual const char* GetTeamVictoryDance(int32_t nTeam) { return ""; }
    virtual int32_t GetAllianceCount() { return 0; }
    virtual int32_t GetAllianceTeamCount(int32_t nAlliance) { return 0; }
    virtual int32_t GetAllianceTeam(int32_t nAlliance, int32_t nSlot) { return -1; }
    virtual int32_t GetTeamGrubCount(int32_t nTeam) { return 0; }

    // Grubs by grub index; -1 / false / 0 when there is no such grub.
    virtual int32_t GetGrubTeam(int32_t nGrub) { return -1; }
    virtual int32_t GetGrubUnit(int32_t nGrub) { return -1; }
    virtual int32_t GetGrubIndex(int32_t nTeam, int32_t nUnit) { return -1; }
    virtual TrackableHandle GetGrubActor(int32_t nGrub) { return TrackableHandle(); }
    // The poison damage the grub has gathered and whether it is marked
    // poisoned.
    virtual float GetPoisonDamage(int32_t nGrub) { return 0.0f; }
    virtual bool IsPoisoned(int32_t nGrub) { return false; }
    // The team logic's playable flag.
    virtual bool IsGrubPlayable(int32_t nTeam, int32_t nUnit) { return false; }

    // The turn: the grub and team whose turn it is.
    virtual int32_t GetCurrentGrub() { return -1; }
    virtual int32_t GetCurrentTeam() { return -1; }

    // The grub tracker: living grubs only, -1 when none.
    virtual int32_t FindNearestGrub(float x, float y) { return -1; }
    virtual int32_t FindNearestTeamMate(int32_t nGrub) { return -1; }
    virtual int32_t FindNearestOtherTeamGrub(int32_t nGrub) { return -1; }
    virtual int32_t FindNearestGrubTo(int32_t nGrub) { return -1; }
};

// Installs the hooks (null: the defaults); not owned. Returns the previous.
GrubGroupManHooks* SetGrubGroupManHooks(GrubGroupManHooks* pHooks);
GrubGroupManHooks& GetGrubGroupManHooks();

class GrubGroupMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(GrubGroupMan, XEntityClass)

public:
    static constexpr uint32_t kMaxGrubsPerRound = GrubLimits::kMaxGrubsPerRound;
    static constexpr uint32_t kNumBuckets = 71;
    static constexpr uint32_t kRateLimitMs = 30000;

    enum eBucket : uint32_t
    {
        kBucket_Jump = 0,
        kBucket_ThrownIntoAir = 1,
        kBucket_GrubBounce = 2,
        kBucket_FireWeapon = 3,
        kBucket_WeaponSwap = 7,
        kBucket_DamageInflicted = 8,
        kBucket_Traitor = 9,
        kBucket_Mistake = 10,
        kBucket_FireDamage = 11,
        kBucket_BigDamage = 12,
        kBucket_Friendly = 13,
        kBucket_GrubDeath = 14,
        kBucket_Crate = 15,
        kBucket_HealthCrate = 16,
        kBucket_Skip = 18,
        kBucket_WaterDeath = 22,
        kBucket_ShortOnTime = 23,
        kBucket_FiveSecondsLeft = 25,
        kBucket_EnemyProximity = 27,
        kBucket_Mercy = 28,
        kBucket_FriendlyClass = 29,
        kBucket_NeedHelp = 34,
        kBucket_NearPObject = 35,
        kBucket_PobjectImpact = 38,
        kBucket_Poison = 39,
        kBucket_TouchDWater = 40,
        kBucket_DWaterDeath = 41,
        kBucket_LowHealth = 42,
        kBucket_WeaponDrop = 45,
        kBucket_FirstBlood = 46,
        kBucket_WeaponAvailable = 47,
        kBucket_Victory = 48,
        kBucket_RevengeHit = 50,
        kBucket_HomingWeapon = 51,
        kBucket_Cheer = 56,
        kBucket_ShallowDrown = 64,
    };

    // The snapshot block, in this order (80 bytes); its initial values are
    // the initialised manager's (both words the dictionary's no-name, ~0).
    struct Data
    {
        PropertyArray<uint32_t, kMaxGrubsPerRound> m_auNextSpeechTime;
        uint32_t m_uWeaponSwapCount = 0;
        uint32_t m_uDeploymentWord = ~0u;
        uint32_t m_uNoDamageWord = ~0u;
        uint8_t m_bDamageThisTurn = 0;
        uint8_t m_bFirstBloodPending = 1;
        uint8_t m_auPad[2] = {};
    };
    static_assert(sizeof(Data) == 80, "the team speech block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    GrubGroupMan();
    ~GrubGroupMan() override;
    static GrubGroupMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    static const char* GetBucketName(uint32_t uBucket);
    // Ignores letter case; kNumBuckets when no bucket has the name.
    static uint32_t FindBucket(const char* pszName);

    // The grub says a line / a bucket.
    void Say(int32_t nGrub, const char* pszLine);
    void SayBucket(int32_t nGrub, uint32_t uBucket);
    // A line that names a bucket is said as that bucket (with its limits),
    // any other line as it stands.
    void SayLine(int32_t nGrub, const char* pszLine);
    // The same for a speaker chosen first: the current grub, or through the
    // grub tracker; nothing when there is none.
    void CurrentGrubSays(const char* pszLine);
    void CurrentGrubSaysBucket(uint32_t uBucket);
    void NearestGrubSaysBucket(float x, float y, uint32_t uBucket);
    void NearestGrubSays(float x, float y, const char* pszLine);
    void NearestTeamMateSaysBucket(int32_t nGrub, uint32_t uBucket);
    void NearestOtherTeamGrubSaysBucket(int32_t nGrub, uint32_t uBucket);
    void NearestOtherTeamGrubSays(int32_t nGrub, const char* pszLine);
    void NearestOtherGrubSaysBucket(int32_t nGrub, uint32_t uBucket);

    // Events.
    void OnPoisoned(int32_t nGrub) { SayBucket(nGrub, kBucket_Poison); }
    void OnShallowDrown(int32_t nGrub) { SayBucket(nGrub, kBucket_ShallowDrown); }
    void OnDWaterDeath(int32_t nGrub) { SayBucket(nGrub, kBucket_DWaterDeath); }
    void OnTouchDWater(int32_t nGrub) { SayBucket(nGrub, kBucket_TouchDWater); }
    void OnWeaponAvailable() { CurrentGrubSaysBucket(kBucket_WeaponAvailable); }
    void OnFireDamage(int32_t nGrub) { SayBucket(nGrub, kBucket_FireDamage); }
    void OnRevengeHit(int32_t nGrub) { SayBucket(nGrub, kBucket_RevengeHit); }
    void OnWaterDeath(int32_t nDrownedGrub);
    void OnGrubDeath(int32_t nGrub) { SayBucket(nGrub, kBucket_GrubDeath); }
    void OnJump(int32_t nGrub) { SayBucket(nGrub, kBucket_Jump); }
    void OnObjectImpact(int32_t nGrub) { SayBucket(nGrub, kBucket_PobjectImpact); }
    void OnNearObject(int32_t nGrub) { SayBucket(nGrub, kBucket_NearPObject); }
    void OnBounce() { CurrentGrubSaysBucket(kBucket_GrubBounce); }
    void OnLowHealth() { CurrentGrubSaysBucket(kBucket_LowHealth); }
    void OnWeaponDrop() { CurrentGrubSaysBucket(kBucket_WeaponDrop); }
    void OnFiveSecondsLeft() { CurrentGrubSaysBucket(kBucket_FiveSecondsLeft); }
    void OnShortOnTime() { CurrentGrubSaysBucket(kBucket_ShortOnTime); }
    void OnStrikeWarning(float x, float y) { NearestGrubSays(x, y, "Airstrike"); }
    void OnSkip(int32_t nSkippingGrub) { NearestOtherTeamGrubSaysBucket(nSkippingGrub, kBucket_Skip); }
    void OnHomingWeapon(int32_t nGrub) { NearestOtherTeamGrubSaysBucket(nGrub, kBucket_HomingWeapon); }
    void OnKamikaze(int32_t nGrub) { Say(nGrub, "Kamikaze"); }
    void OnCrateCollected(int32_t nGrub, bool bHealth)
    {
        SayBucket(nGrub, bHealth ? kBucket_HealthCrate : kBucket_Crate);
    }
    // The line whose dictionary id a payload holds.
    void SayPayloadWord(uint32_t uWord);
    // The gadget's "OnDeploymentGrubSays" and "OnNoDamageGrubSays" lines
    // (null or empty: none).
    void SetGadgetWords(const char* pszDeployment, const char* pszNoDamage);
    void OnDeployment();
    void OnWeaponSwap();
    void ResetWeaponSwaps() { m_Ld.m_uWeaponSwapCount = 0; }
    // A new turn: no swaps and no damage yet.
    void ResetTurn()
    {
        m_Ld.m_uWeaponSwapCount = 0;
        m_Ld.m_bDamageThisTurn = 0;
    }
    // Damage in whole points applied to the grub.
    void OnDamage(int32_t nGrub, int32_t nAmount);
    void OnTurnDamageDone();
    void OnVictory(uint32_t uAlliance);
    void OnGreeting(int32_t nGrub, int32_t nOtherGrub);
    void OnBored() { Scene("Bored", -1); }
    void OnPassTurn() { Scene("PassTurn", -1); }
    void OnStartTurn();

    const Data& GetData() const { return m_Ld; }

private:
    bool Quiet() const;
    void Scene(const char* pszCategory, int32_t nGrub, const char* pszScene = nullptr, int32_t nSecond = -1);

    static GrubGroupMan* c_pTheInstance;
    Data m_Ld;
};
