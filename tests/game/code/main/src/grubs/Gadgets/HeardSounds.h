// The gadget tests' ear: the generated event project, read through an
// "audio:" root of the test's folder by the sound resource manager as the
// game reads it, and where the voices of an event started and are now.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "game/code/main/src/grubs/framework/TestRootStorage.h"
#include "grubs/World/SoundResourceMan.h"
#include "platform/audio/XAudioEventSystem.h"
#include "sound/XAudioManager.h"
#include "sound/XSoundInstance.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/Rezur.h"

class HeardSounds
{
public:
    // Before the gadgets start (their sounds find the manager then).
    void Start(TempDir& dir, TestRootStorage& root)
    {
        const std::filesystem::path audio = std::filesystem::path(QOR_DATA_ROOT) / "Audio/PC";
        std::filesystem::create_directories(dir.Path() / "Audio/PC");
        for (const auto& entry : std::filesystem::directory_iterator(audio))
            std::filesystem::copy_file(entry.path(), dir.Path() / "Audio/PC" / entry.path().filename());
        root.AddRoot("audio", "./Audio");
        m_pSound = QorNewTask<SoundResourceMan>();
        m_pSound->AddRef();
        ASSERT_NE(m_pSound->GetAudioManager(), nullptr);
        m_pSystem = static_cast<XAudioManager*>(m_pSound->GetAudioManager())->GetEventSystem();
        m_pSound->LoadGameGroups();
    }
    // After the gadgets and their sounds have gone.
    void Stop()
    {
        if (!m_pSound)
            return;
        m_pSound->Release();
        m_pSound = nullptr;
        QorGetRezur()->ReleaseSingleton(CLSID_XAudioManager);
        EXPECT_EQ(XAudioManager::c_pTheInstance, nullptr);
        EXPECT_EQ(XSoundInstance::GetLiveCount(), 0u) << "a voice outlived its sound";
    }
    // The newest playing instance of the event: where it started (its first
    // samples' place) and where it is now; false when none plays.
    bool Heard(const char* pszEvent, float afStart[3], float afNow[3]) const
    {
        XAudioEvent* pEvent = m_pSystem ? m_pSystem->FindPlaying(pszEvent) : nullptr;
        if (!pEvent)
            return false;
        pEvent->GetStartAttributes(afStart);
        pEvent->Get3DAttributes(afNow);
        return true;
    }

private:
    SoundResourceMan* m_pSound = nullptr;
    XAudioEventSystem* m_pSystem = nullptr;
};
