// The game entity that owns one looping or long audio event of a game object
// (a fire's hiss, a yak's run loop, the narrator's line). It lives in the
// game task tree as a child of its owner, is saved and restored with
// snapshots, pauses with its subtree, stops by itself when its event's
// length has run out, and may follow a target's "Pos3" while it plays.
// Nothing starts while the computer player simulates a shot.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "xbase/QorPtr.h"
#include "xmath/XVector3.h"

class IXSoundInstance;

class BaseSound : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseSound, XEntityClass)

public:
    static constexpr int32_t kMaxSoundParameters = 2;
    static constexpr uint32_t kPlayForever = 0xFFFFFFFFu;

    // The snapshot record: 100 bytes.
    struct Data
    {
        TrackableHandle m_Target;
        char m_Name[64];
        uint32_t m_PlayUntil;
        float m_afParameters[kMaxSoundParameters];
        uint32_t m_StartDelay;
        float m_afPosition[3];
        float m_fVolume;
    };
    static_assert(sizeof(Data) == 100, "the sound entity's snapshot record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseSound();
    ~BaseSound() override;

    // A new sound appended to the parent's children (null parent: not in a
    // tree); the name is set when given.
    static QorPtr<BaseSound> CreateChild(TaskObject* pParent, const char* pszEvent = nullptr);

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    void Suspend() override;
    void Resume() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    virtual void PlayAt(float x, float y, uint32_t uStartDelay);
    virtual void Play(uint32_t uStartDelay) { PlayAt(0.0f, 0.0f, uStartDelay); }
    virtual bool IsPlaying();
    // 0 at once (releasing the instance), 1 with its fade, 2 key-off.
    virtual void Stop(uint32_t uMode);
    virtual HRESULT SetParameter(int32_t nIndex, float fValue);
    virtual HRESULT SetParameterByName(const char* pszName, float fValue);

    // Stops at once, then takes the name; a name of 64 characters or more is
    // refused (reported) and the old one kept.
    bool SetSoundId(const char* pszEvent);
    const char* GetSoundId() const { return m_Sn.m_Name; }
    float GetParameter(int32_t nIndex) const;
    float GetParameterByName(const char* pszName);
    int32_t FindParameterIndex(const char* pszName);
    void SetPosition(float x, float y, float z);
    void SetPosition2D(float x, float y) { SetPosition(x, y, 0.0f); }
    void SetVolume(float fVolume);
    void SetTarget(TrackableHandle Target) { m_Sn.m_Target = Target; }

    const Data& GetData() const { return m_Sn; }
    IXSoundInstance* GetInstance() const { return m_pInstance; }

protected:
    void StartNow();
    // Where a starting voice is placed: its target's position when it has
    // one that answers, else the position it was asked to play at.
    XVector3f StartPosition() const;
    void ReleaseInstance();

    Data m_Sn = {};
    IXSoundInstance* m_pInstance = nullptr;
};

// Kept from an older design: one saved byte before the sound's own record.
class RandomSound : public BaseSound
{
    QOR_DECLARE_TASK_CLASS(RandomSound, XEntityClass)

public:
    uint32_t GetDataSize() override { return BaseSound::kSnapshotSize + 1; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

private:
    uint8_t m_uReserved = 0;
};

// Kept from an older design: two sounds (a left and a right one) driven
// together. Its own snapshot is one byte and the suspended flag; the two
// sounds are not saved. Making one is reported: no new code should.
class RandomStereoSound : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(RandomStereoSound, XEntityClass)

public:
    static constexpr uint32_t kSnapshotSize = 2;

    RandomStereoSound();
    ~RandomStereoSound() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    // Both sounds, with the mode of BaseSound::Stop.
    void Stop(uint32_t uMode);

    BaseSound* GetSound(int32_t nIndex) const { return nIndex == 0 ? m_pLeft : nIndex == 1 ? m_pRight : nullptr; }

private:
    template <class F> void ForBoth(F fn)
    {
        for (BaseSound* p : {m_pLeft, m_pRight})
            if (p)
                fn(p);
    }

    BaseSound* m_pLeft = nullptr;
    BaseSound* m_pRight = nullptr;
    uint8_t m_uReserved = 0;
};

// Consumes one logic draw, then plays the sound at the origin at once (a
// flame's start).
void RandomSoundStart(BaseSound* pSound);
