// The round's sound manager: fire-and-forget sounds with their rate limits,
// the grubs' speech queue with its pacing, and the narration voice. Limits,
// pacing and queue are simulated state (the 436-byte block) and run on the
// game clock; logic random draws happen only in logical updates and game
// logic calls.
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xmath/XVector3.h"

class BaseSound;
class IXSoundInstance;

// The neighbours the sound manager asks: the grub tracker and the grubs'
// classes, the turn statistics' reference point, the match spec's
// narration bank. The defaults: no grub tracker, (0, 0) as reference point,
// an empty narration bank.
class SoundManHooks
{
public:
    virtual ~SoundManHooks() = default;
    virtual bool HasGrubTracker() { return false; }
    virtual void GetGrubPosition(uint32_t uGrub, float& x, float& y) { x = y = 0.0f; }
    // The "SpeechPitch" of the grub's class, in octaves.
    virtual float GetSpeechPitch(uint32_t uGrub) { return 0.0f; }
    // Null when there are no turn statistics.
    virtual bool GetReferencePoint(float& x, float& y) { return false; }
    virtual const char* GetCurrentRoundNarrationBank() { return ""; }
};

class SoundMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(SoundMan, XEntityClass)

public:
    static constexpr uint32_t kMaxGrubsPerRound = GrubLimits::kMaxGrubsPerRound;
    static constexpr uint32_t kQueueSize = 5;
    static constexpr uint32_t kEventLimitMs = 200;
    static constexpr uint32_t kSuffixLimitMs = 5000;

    struct QueueEntry
    {
        uint32_t m_uGrub;
        char m_szPath[64];
    };
    // The snapshot block.
    struct Data
    {
        uint32_t m_auLastEventTime[2];
        uint32_t m_auLastSuffixTime[2];
        uint32_t m_auNextSpeechTime[kMaxGrubsPerRound];
        uint32_t m_uNextQueueTime;
        QueueEntry m_aQueue[kQueueSize];
        uint32_t m_uHead;
        uint32_t m_uTail;
        int32_t m_nCurrent;
    };
    static_assert(sizeof(Data) == 436, "the sound manager's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    SoundMan();
    ~SoundMan() override;
    static SoundMan* GetInstance() { return c_pTheInstance; }
    // Null restores the defaults; not owned.
    static void SetHooks(SoundManHooks* pHooks);
    static SoundManHooks& GetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // Playing events.
    static void PlaySound(const char* pszPath);
    void PlaySoundWithParams(const char* pszPath, const XVector3f& vPos, uint32_t uCount, const char** ppszNames,
                             const float* pfValues);
    static void PlaySoundAt(const char* pszPath, float x, float y, uint32_t uCount, const char** ppszNames,
                            const float* pfValues);
    static void PlaySoundAtWithParams(const char* pszPath, float x, float y, uint32_t uCount,
                                      const char** ppszNames, const float* pfValues);
    static void PlayWaterSplash(const XVector3f& vPos, float fSpeed);

    // Grub speech. QueueSpeech refuses a line when the queue is full or the
    // path does not fit its entry.
    void QueueSpeech(uint32_t uGrub, const char* pszBank, const char* pszLine);
    void PlayGrubSpeech(uint32_t uGrub, const char* pszPath, uint32_t& ruDelay);
    static void PlaySpeechBankLine(const char* pszBank, const char* pszLine, const XVector3f& vPos);
    static void PlayClassicSpeechLine(const char* pszLine, float x, float y);

    // Narration through the narration voice.
    static void PlayNarration(const char* pszLine, const char* pszFolder);
    static void StopNarration();

    const Data& GetData() const { return m_Ld; }
    BaseSound* GetNarrationSound() const { return m_pNarrationSound.Get(); }

private:
    static SoundMan* c_pTheInstance;
    void ReleaseSpeech();

    IXSoundInstance* m_pSpeech = nullptr;
    uint32_t m_auEventHash[2] = {};
    uint32_t m_auSuffixHash[2] = {};
    Data m_Ld = {};
    QorPtr<BaseSound> m_pNarrationSound;
};
