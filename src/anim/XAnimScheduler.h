// The scheduler that plays clips on one animation instance: starts now or
// after a delay, looping or once, at a speed, with a cross-fade; each start
// is named by a play handle. Every update moves playing clips through their
// fade-in, full and fade-out phases, starts queued clips whose time has
// come, resolves clips that animate the same attributes, sets every clip's
// weight and time mapping on the instance and lets the instance evaluate.
// Fades are linear in scheduler time; while a clip fades in, the clips it
// replaces share exactly the weight it has not yet taken.
#pragma once

#include <vector>

#include "anim/IXAnim.h"
#include "anim/XAnimInstance.h"
#include "xbase/QorObject.h"

// One start of a clip.
struct XScheduledAnim
{
    enum : uint32_t
    {
        kFadingIn = 1,
        kFadingOut = 2,
        kFull = 3,
    };
    uint32_t uClip : 10;
    uint32_t bLoop : 1;
    uint32_t bMode : 1; // kept for the caller, not read here
    // Starts at full weight; its weight is the caller's to set, and later
    // starts do not fade it out.
    uint32_t bManualWeight : 1;
    uint32_t uFlags : 3; // phase (4 counts as full weight too)
    uint32_t uHandle : 16; // the low 16 bits of the play handle
    float fStartTime;
    // The end of one pass: fStartTime + clip length / speed.
    float fEndTime;
    float fStartTransitionTime;
    float fEndTransitionTime;
};

class XAnimScheduler : public QorObject<IXAnimScheduler, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XAnimScheduler)
    QOR_BEGIN_INTERFACE_MAP(XAnimScheduler)
        QOR_INTERFACE_ENTRY(IXAnimScheduler)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XAnimScheduler() = default;
    ~XAnimScheduler() override;

    HRESULT SetInstance(XAnimInstance* pInstance) override;
    // -1 and nothing scheduled for a clip the library lacks, a speed that is
    // not positive, a looping clip of no length, or a negative delay (play
    // after everything) while something loops.
    int32_t Play(uint32_t uClip, bool bLoop, bool bMode, float fDelay, float fSpeed, float fBlendTime,
                 bool bManualWeight) override;
    XAnimInstance* GetInstance() override { return m_pInstance; }
    HRESULT Update() override;
    void SetTime(float fTime) override { m_fTime = fTime; }
    bool GetTimeToEnd(float* pfTime) override;
    bool GetAnimTimeToEnd(int32_t nHandle, float* pfTime) override;
    bool IsActive(int32_t nHandle) override;
    bool IsPlaying(int32_t nHandle) override;
    bool SetLoop(int32_t nHandle, bool bLoop) override;
    bool Stop(int32_t nHandle) override;
    XScheduledAnim* GetAnim(int32_t nHandle) override;

    float GetTime() const { return m_fTime; }
    uint32_t GetPlayingCount() const { return static_cast<uint32_t>(m_playingAnims.size()); }
    uint32_t GetQueuedCount() const { return static_cast<uint32_t>(m_queuedAnims.size()); }

private:
    void StartPlaying(XScheduledAnim record);
    bool Overlap(uint32_t uClipA, uint32_t uClipB) const;
    void SetTimeMapping(const XScheduledAnim& anim);
    void SetWeight(uint32_t uClip, float fWeight);
    float GetWeight(uint32_t uClip);
    // Weight 0 on the instance, then out of the playing list.
    void RemovePlaying(size_t i);

    XAnimInstance* m_pInstance = nullptr; // one reference
    float m_fTime = 0.0f;
    std::vector<XScheduledAnim> m_playingAnims;
    std::vector<XScheduledAnim> m_queuedAnims;
    uint32_t m_uNextHandle = 0;
    // Per clip, one bit per attribute the clip animates.
    std::vector<std::vector<uint32_t>> m_ClipMasks;
};
