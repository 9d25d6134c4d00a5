/*
 * Keeps a savable record of one audio event beside a live audio instance that can be thrown away
 * and rebuilt from it. A play request fills in the place and delay, then the voice starts at once
 * or when LogicalUpdate has counted the delay down. Starting creates the instance from the stored
 * name and turns the event's length into an end time on the game clock. That end time, not the
 * audio device, decides whether the sound counts as playing, so stopping, updating, suspending and
 * restoring all turn on it. The remaining classes wrap this one with a saved byte or drive two
 * sounds together.
 */
#include "grubs/World/BaseSound.h"

#include <cstring>

#include "grubs/World/SoundResourceMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseSound, BaseEntity, XEntityClass, &CLSID_BaseSound, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(RandomSound, BaseSound, XEntityClass, &CLSID_RandomSound, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(RandomStereoSound, BaseEntity, XEntityClass, &CLSID_RandomStereoSound, &g_GameUnit)

BaseSound::BaseSound()
{
    // Target and volume get their defaults here because Initialise does not touch them; a later
    // Initialise keeps whatever was set.
    m_Sn.m_Target = TrackableHandle();
    m_Sn.m_fVolume = 1.0f;
}

BaseSound::~BaseSound()
{
    ReleaseInstance();
}

// Clearing the pointer makes a second call harmless, which matters because Stop, StartNow and the
// destructor can each get here in turn.
void BaseSound::ReleaseInstance()
{
    if (m_pInstance)
    {
        m_pInstance->Release();
        m_pInstance = nullptr;
    }
}

QorPtr<BaseSound> BaseSound::CreateChild(TaskObject* pParent, const char* pszEvent)
{
    QorPtr<BaseSound> pSound(QorNewTask<BaseSound>());
    if (!pSound)
        return pSound;
    // Initialise has to come before the name is set, since it zeroes m_Name.
    pSound->Initialise();
    if (pParent && TaskMan::GetInstance())
        TaskMan::GetInstance()->AddChild(pParent, pSound.Get());
    if (pszEvent)
        pSound->SetSoundId(pszEvent);
    return pSound;
}

void BaseSound::Initialise()
{
    std::memset(m_Sn.m_Name, 0, sizeof(m_Sn.m_Name));
    m_Sn.m_PlayUntil = 0;
    m_Sn.m_afParameters[0] = m_Sn.m_afParameters[1] = 0.0f;
    m_Sn.m_StartDelay = 0;
    m_Sn.m_afPosition[0] = m_Sn.m_afPosition[1] = m_Sn.m_afPosition[2] = 0.0f;
}

bool BaseSound::SetSoundId(const char* pszEvent)
{
    const char* psz = pszEvent ? pszEvent : "";
    Stop(0);
    // The terminator must fit too: 63 characters need 64 bytes and pass, 64 need 65 and are
    // refused. The stop above has already happened by then, so a refused name still ends the
    // current sound.
    if (!QOR_CHECK(std::strlen(psz) + 1 <= sizeof(m_Sn.m_Name), "QorStrlen(SoundID) + 1 <= sizeof(Sn.m_Name)"))
        return false;
    std::memset(m_Sn.m_Name, 0, sizeof(m_Sn.m_Name));
    std::memcpy(m_Sn.m_Name, psz, std::strlen(psz));
    return true;
}

// The delay counts logical updates, not milliseconds. With 3, the first two updates lower it to 1
// and the third starts the sound and leaves 0.
void BaseSound::PlayAt(float x, float y, uint32_t uStartDelay)
{
    m_Sn.m_afPosition[0] = x;
    m_Sn.m_afPosition[1] = y;
    m_Sn.m_afPosition[2] = 0.0f;
    m_Sn.m_StartDelay = uStartDelay;
    if (uStartDelay == 0)
        StartNow();
}

// Answers from the record alone, so it can be true with no instance, as for a one-shot cut off by
// a restore. An end time of 0 always reads as not playing.
bool BaseSound::IsPlaying()
{
    return WorldGameTime() < m_Sn.m_PlayUntil;
}

void BaseSound::StartNow()
{
    if (WorldIsSimulating() || m_Sn.m_Name[0] == 0)
        return;
    // A sound that is already playing is not restarted; it only gets moved by the code at the end.
    if (!IsPlaying())
    {
        // The name is zero-padded in 64 bytes; a restored record may lack
        // its terminator.
        char szName[sizeof(m_Sn.m_Name) + 1] = {};
        std::memcpy(szName, m_Sn.m_Name, sizeof(m_Sn.m_Name));
        ReleaseInstance();
        SoundResourceMan::CreateSoundInstance(szName, &m_pInstance);
        if (m_pInstance)
        {
            // Placed before it starts: the audio device mixes on its own
            // thread and may take the first samples of a new voice at once,
            // where a voice not yet placed would be heard at the world's
            // origin (from the wrong side, or too far off to be heard).
            const XVector3f v = StartPosition();
            m_pInstance->SetPosition(&v);
            m_pInstance->Start();
            const int32_t nLength = m_pInstance->GetLengthMs();
            // A length of 0 or -1 gives no usable end, so the sound runs until stopped. Otherwise,
            // a start at 5000 with length 1200 stores 6200.
            m_Sn.m_PlayUntil = (nLength != 0 && nLength != -1) ? WorldGameTime() + static_cast<uint32_t>(nLength)
                                                                : kPlayForever;
            return;
        }
    }
    if (m_pInstance)
    {
        const XVector3f v = StartPosition();
        m_pInstance->SetPosition(&v);
    }
}

XVector3f BaseSound::StartPosition() const
{
    // A sound that follows a target starts where the target is, not where
    // it was asked to play (those that follow are started without a
    // place); the logical update moves it on from there.
    if (m_Sn.m_Target.IsValid())
    {
        TrackableValue value;
        if (value.Peek(m_Sn.m_Target, PropertyCode::Pos3) && value.GetType() == TrackableValue::kt_Vector3)
        {
            XVector3f v;
            value.GetVector3(v.x, v.y, v.z);
            return v;
        }
    }
    return XVector3f{m_Sn.m_afPosition[0], m_Sn.m_afPosition[1], m_Sn.m_afPosition[2]};
}

// Only mode 0 releases the instance; a fade or key-off keeps it so that the voice can finish, and
// the next start or the destructor releases it. IsPlaying turns false at once in every mode, even
// while a fade is still heard. A key-off that fails becomes an immediate stop.
void BaseSound::Stop(uint32_t uMode)
{
    if (m_pInstance && m_pInstance->IsPlaying())
    {
        if (uMode == 0)
        {
            m_pInstance->StopImmediate();
            ReleaseInstance();
        }
        else if (uMode == 1)
            m_pInstance->StopFade();
        else if (XFAILED(m_pInstance->KeyOff()))
            m_pInstance->StopImmediate();
    }
    m_Sn.m_PlayUntil = 0;
}

HRESULT BaseSound::SetParameter(int32_t nIndex, float fValue)
{
    if (!QOR_CHECK(nIndex < kMaxSoundParameters,
                   "nIdx < kMaxSoundParameters && \"Too many sound parameter values. Increase kMaxSoundParameters\"") ||
        !QOR_CHECK(nIndex >= 0, "nIdx >= 0"))
        return E_FAIL;
    // The value is stored before the instance is looked at, so E_FAIL without an instance does not
    // mean it was lost: a delayed start and PostLoad both pass the stored values on.
    m_Sn.m_afParameters[nIndex] = fValue;
    if (!m_pInstance)
        return E_FAIL;
    return m_pInstance->SetParameterByIndex(nIndex, fValue);
}

HRESULT BaseSound::SetParameterByName(const char* pszName, float fValue)
{
    // Names can only be resolved by an instance; without one, slot 0 is used whatever the name,
    // matching FindParameterIndex.
    if (!m_pInstance)
        return SetParameter(0, fValue);
    const int32_t nIndex = m_pInstance->FindParameter(pszName);
    if (nIndex == -1)
        return E_FAIL;
    return SetParameter(nIndex, fValue);
}

float BaseSound::GetParameter(int32_t nIndex) const
{
    // Also catches the -1 of a name that was not found, which therefore reads as 0.
    if (nIndex < 0 || nIndex >= kMaxSoundParameters)
        return 0.0f;
    return m_Sn.m_afParameters[nIndex];
}

float BaseSound::GetParameterByName(const char* pszName)
{
    return GetParameter(FindParameterIndex(pszName));
}

int32_t BaseSound::FindParameterIndex(const char* pszName)
{
    return m_pInstance ? m_pInstance->FindParameter(pszName) : 0;
}

void BaseSound::SetPosition(float x, float y, float z)
{
    m_Sn.m_afPosition[0] = x;
    m_Sn.m_afPosition[1] = y;
    m_Sn.m_afPosition[2] = z;
    if (m_pInstance)
    {
        const XVector3f v{x, y, z};
        m_pInstance->SetPosition(&v);
    }
}

void BaseSound::SetVolume(float fVolume)
{
    m_Sn.m_fVolume = fVolume;
    if (m_pInstance)
        m_pInstance->SetEventProperty1(fVolume, true);
}

int32_t BaseSound::LogicalUpdate(uint32_t uTime)
{
    if (m_Sn.m_StartDelay != 0)
    {
        if (m_Sn.m_StartDelay == 1)
        {
            // Stopped first because StartNow would merely move a sound that is still playing. The
            // parameters follow the start, as they need the new instance.
            if (IsPlaying())
                Stop(0);
            StartNow();
            SetParameter(0, m_Sn.m_afParameters[0]);
            SetParameter(1, m_Sn.m_afParameters[1]);
        }
        --m_Sn.m_StartDelay;
    }
    if (m_Sn.m_Target.IsValid() && m_pInstance && IsPlaying())
    {
        TrackableValue value;
        if (value.Peek(m_Sn.m_Target, PropertyCode::Pos3) && value.GetType() == TrackableValue::kt_Vector3)
        {
            XVector3f v;
            value.GetVector3(v.x, v.y, v.z);
            m_pInstance->SetPosition(&v);
        }
    }
    // The zero test skips sounds already stopped. kPlayForever is the largest 32-bit value, so no
    // time can exceed it and such a sound never expires here.
    if (m_Sn.m_PlayUntil != 0 && m_Sn.m_PlayUntil < uTime)
        Stop(1);
    return 33;
}

void BaseSound::Shutdown()
{
    if (IsPlaying())
        Stop(1);
}

void BaseSound::Suspend()
{
    if (m_pInstance && IsPlaying())
        m_pInstance->Pause();
    TaskObject::Suspend();
}

void BaseSound::Resume()
{
    // Asks the instance rather than the clock, so only a voice that is really paused is resumed.
    if (m_pInstance && m_pInstance->IsPaused())
        m_pInstance->Resume();
    TaskObject::Resume();
}

uint32_t BaseSound::SaveData(uint8_t* pDest)
{
    // The record comes first and the task's own byte after it, 101 bytes in all; LoadData must
    // read them in the same order.
    std::memcpy(pDest, &m_Sn, sizeof(m_Sn));
    TaskObject::SaveData(pDest + sizeof(m_Sn));
    return kSnapshotSize;
}

uint32_t BaseSound::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Sn), pSource, sizeof(m_Sn));
    TaskObject::LoadData(pSource + sizeof(m_Sn));
    return kSnapshotSize;
}

void BaseSound::PostLoad()
{
    // Only the instance is rebuilt: a looping event starts again where it
    // was, a one-shot is cut off. The restored record stays as it was saved
    // either way (a restart moves nothing and gives no new end time, a cut
    // one-shot still ends when it would have), so a match restored from a
    // snapshot plays on exactly as one that was never saved: the payloads
    // that ask whether their sound still plays get the same answer.
    const Data loaded = m_Sn;
    // Has to be worked out before Stop, which zeroes the end time and may release the instance
    // being asked. That zero is also what lets PlayAt create a new voice instead of moving the old
    // one.
    const bool bLoop = m_Sn.m_PlayUntil != 0 && m_pInstance && !m_pInstance->IsProperty35Zero();
    Stop(0);
    if (bLoop)
        PlayAt(loaded.m_afPosition[0], loaded.m_afPosition[1], 0);
    // Undoes what Stop and PlayAt wrote to the record: the end time, the start delay and the
    // zeroed z.
    m_Sn = loaded;
    if (m_pInstance)
    {
        m_pInstance->SetParameterByIndex(0, m_Sn.m_afParameters[0]);
        m_pInstance->SetParameterByIndex(1, m_Sn.m_afParameters[1]);
        m_pInstance->SetEventProperty1(m_Sn.m_fVolume, true);
    }
}

uint32_t RandomSound::SaveData(uint8_t* pDest)
{
    // The extra byte leads, so the sound's record starts at offset 1 and the total is 102 bytes.
    pDest[0] = m_uReserved;
    return 1 + BaseSound::SaveData(pDest + 1);
}

uint32_t RandomSound::LoadData(const uint8_t* pSource)
{
    m_uReserved = pSource[0];
    return 1 + BaseSound::LoadData(pSource + 1);
}

RandomStereoSound::RandomStereoSound()
{
    QOR_CHECK(false, "RandomStereoSound deprecated - do not use!");
    m_pLeft = QorNewTask<BaseSound>();
    m_pRight = QorNewTask<BaseSound>();
    // Holds one reference on each sound for this object's lifetime, given back in the destructor.
    // ForBoth skips a sound that could not be created.
    ForBoth([](BaseSound* p) { p->AddRef(); });
}

RandomStereoSound::~RandomStereoSound()
{
    ForBoth([](BaseSound* p) { p->Release(); });
}

void RandomStereoSound::Initialise()
{
    ForBoth([](BaseSound* p) { p->Initialise(); });
}

int32_t RandomStereoSound::LogicalUpdate(uint32_t uTime)
{
    // The two sounds are not added to the task tree here, so their updates are passed on by hand.
    ForBoth([uTime](BaseSound* p) { p->LogicalUpdate(uTime); });
    return 33;
}

void RandomStereoSound::Shutdown()
{
    ForBoth([](BaseSound* p) { p->Shutdown(); });
}

void RandomStereoSound::Stop(uint32_t uMode)
{
    ForBoth([uMode](BaseSound* p) { p->Stop(uMode); });
}

uint32_t RandomStereoSound::SaveData(uint8_t* pDest)
{
    pDest[0] = m_uReserved;
    return 1 + BaseEntity::SaveData(pDest + 1);
}

uint32_t RandomStereoSound::LoadData(const uint8_t* pSource)
{
    m_uReserved = pSource[0];
    return 1 + BaseEntity::LoadData(pSource + 1);
}

void RandomSoundStart(BaseSound* pSound)
{
    // The logical update kinds of the engine task manager.
    constexpr uint32_t kLogicalMask = 0xF;
    QOR_CHECK(TaskManager::GetUpdateType() & kLogicalMask, "TaskManager::GetUpdateType() & g_uLogicalMask");
    // The draw is made before the null test and its result dropped, so the logic random sequence
    // advances equally with or without a sound.
    QorLogicRandInt(2);
    if (pSound)
        pSound->PlayAt(0.0f, 0.0f, 0);
}
