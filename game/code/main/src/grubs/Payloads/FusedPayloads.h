// The thrown and dropped explosives that go off when their fuse runs out:
// the grenade, the cluster and scatter bombs with their bomblets, dynamite,
// and the EMP (registered, served to no payload kind).
//
// A bomblet is a payload of its bomb's own kind, dropped by the bomb's
// second "Payload" entry when it explodes, without a fuse: the bombs tell
// themselves and their bomblets apart by that. Grenades, bombs, bomblets and
// the EMP sink slowly in water with their fuse running; one whose fuse runs
// out below the water line leaves play without a blast. Dynamite takes its
// fuse from its entry whatever the player chose, hisses, burns and keeps
// ignoring the grub that threw it.
#pragma once

#include "grubs/Payloads/TimeBombPayload.h"
#include "grubs/World/BaseSound.h"

class GrenadePayload : public TimeBombPayload
{
    QOR_DECLARE_TASK_CLASS(GrenadePayload, XEntityClass)

public:
    void OnEnterWater() override { SinkSlowly(); }
};

class EmpPayload : public TimeBombPayload
{
    QOR_DECLARE_TASK_CLASS(EmpPayload, XEntityClass)

public:
    void OnEnterWater() override { SinkSlowly(); }
};

// The cluster and scatter bombs' own words: the chain countdown (2 for a
// payload dropped by a chained entry, counted down each update; kept for
// the snapshot and the registered range, read by nothing else) and whether
// the drop carried a fuse (the bomb itself) or not (a bomblet).
struct ChainBombWords
{
    static constexpr uint32_t kChainCountdown = 2;
    static constexpr uint32_t kSize = 8;

    void Reset() { m_Countdown = 0, m_Fused = 0; }
    void Activate(const PayloadDrop& rDrop);
    void CountDown()
    {
        if (m_Countdown > 0)
            --m_Countdown;
    }
    void Save(uint8_t*& p) const;
    void Load(const uint8_t*& p);
    void Register() const;

    uint32_t m_Countdown = 0;
    uint32_t m_Fused = 0;
};

// The two bombs' operations over their words, the snapshot's words first
// (161 bytes).
#define QOR_CHAIN_BOMB_CLASS(Name)                                                                                     \
    class Name : public TimeBombPayload                                                                                \
    {                                                                                                                  \
        QOR_DECLARE_TASK_CLASS(Name, XEntityClass)                                                                     \
                                                                                                                       \
    public:                                                                                                            \
        static constexpr uint32_t kSnapshotSize = TimeBombPayload::kSnapshotSize + ChainBombWords::kSize;              \
        void Initialise() override;                                                                                    \
        int32_t LogicalUpdate(uint32_t uTime) override;                                                                \
        uint32_t GetDataSize() override { return kSnapshotSize; }                                                      \
        uint32_t SaveData(uint8_t* pDest) override;                                                                    \
        uint32_t LoadData(const uint8_t* pSource) override;                                                            \
        void RegisterProperties() override;                                                                            \
        HRESULT Activate(const PayloadDrop& rDrop) override;                                                           \
        void OnContact(const PhysicsInteraction& rContact) override;                                                   \
        void OnEnterWater() override { SinkSlowly(); }                                                                 \
        uint32_t GetChainCountdown() const { return m_Words.m_Countdown; }                                             \
        bool IsFused() const { return m_Words.m_Fused != 0; }                                                          \
                                                                                                                       \
    private:                                                                                                           \
        ChainBombWords m_Words;                                                                                        \
    };

QOR_CHAIN_BOMB_CLASS(ClusterBombPayload)
// The scatter bomb is the cluster bomb but for one rule: its bomblets pass
// barrels.
QOR_CHAIN_BOMB_CLASS(ScatterBombPayload)

class DynamitePayload : public TimeBombPayload
{
    QOR_DECLARE_TASK_CLASS(DynamitePayload, XEntityClass)

public:
    // "FuseDelayOverride" of this value: no fuse at all.
    static constexpr uint32_t kNoFuse = 0xFFFFFFFFu;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void Explode() override;

    int32_t GetFireEffect() const { return m_nFireEffect; }
    BaseSound* GetFuseSound() const { return m_pFuseSound.Get(); }

private:
    void StopFuseSound();

    QorPtr<BaseSound> m_pFuseSound;
    int32_t m_nFireEffect = -1;
};
