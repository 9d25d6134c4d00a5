// The engine's event-based audio layer: projects of events loaded by name,
// groups whose sample data is loaded and freed as screens need them, event
// instances looked up by "group/event" path and played with parameters,
// eight categories with volume, pause and stop, music cues, a 3-D listener,
// named reverb presets and user PCM streams, mixed into one SDL2 audio
// device.
//
// A streamed event ("stream 1" in its project: the music) is not decoded
// when its group loads: only its layout is read then, and while it plays a
// few seconds of it are read ahead of the mix, in parts, from its file.
//
// Threads: every operation belongs to the game thread except Mix, which the
// audio device calls on its own thread, and the read functions of user
// streams, which Mix calls. One lock keeps the mixer's view of instances,
// categories and the listener whole; group data is decoded on a loader
// thread and only reaches the mixer once its group reports it loaded. A
// streamed sound is read on the game thread (Start, Update and a capture's
// mix), through the storage, and handed to the mixer under the lock.
//
// Reverb presets are named and can be selected and read back, but the mix
// applies no reverb: the ambient setting is kept for a later effect stage.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/XAudioProject.h"
#include "platform/audio/XWaveFile.h"

class XAudioEventSystem;
class XAudioGroup;
class XAudioSoundReader;

enum XAudioLoadState : uint32_t
{
    kAudioGroupUnloaded = 0,
    kAudioGroupLoaded = 1,
    kAudioGroupLoading = 2,
};

// Event properties by index.
enum XAudioEventProperty : int32_t
{
    kEventPropertyVolume = 1,   // the instance's volume factor
    kEventPropertyPitch = 3,    // the instance's playback rate factor
    kEventPropertyPitchSet = 4, // the same factor, as the game sets it
    kEventPropertyMode = 14,    // kEventMode3D or kEventMode2D
    kEventPropertyLoop = 35,    // 1 for a looping event, else 0
    kEventPropertyLength = 48,  // kEventLength...
};
inline constexpr float kEventMode2D = 8.0f;
inline constexpr float kEventMode3D = 16.0f;
inline constexpr float kEventLengthNone = 0.0f;    // no sound to play
inline constexpr float kEventLengthOneShot = 1.0f; // plays once for a known time
inline constexpr float kEventLengthLooping = 2.0f; // plays until stopped

// How far a streamed sound is read ahead of its mix, and the parts it is
// read in (seconds of the sound). The game thread must come back to read
// more within the first: a longer stall is heard as the sound holding its
// place in silence until it does.
inline constexpr double kAudioStreamAheadSeconds = 2.0;
inline constexpr double kAudioStreamPartSeconds = 0.25;

// Output format of the mix.
inline constexpr uint32_t kAudioOutputRate = 48000;
inline constexpr uint32_t kAudioOutputChannels = 2;

// Fills pBuffer with nBytes of 16-bit mono PCM (native byte order); called
// on the audio thread.
typedef void (*XAudioStreamRead)(void* pUser, void* pBuffer, uint32_t nBytes);

struct XAudioReverb
{
    int32_t nEnvironment = -1; // -1 off; else the preset's index in its project
    std::string Name;
};

// One instance of an event. Made by XAudioEventSystem::GetEvent and given
// back with ReleaseEvent.
class XAudioEvent
{
public:
    const std::string& GetPath() const;
    XAudioGroup* GetParentGroup() const { return m_pGroup; }

    // Picks the variation the "MultiSelect" parameter names once it has
    // been set (until then the event's variations in turn, start after
    // start) and plays it from the start. False when the group's data
    // is not loaded or the variation has no samples. Soon after its start a
    // playing instance is not started again (kAudioRestartFrames): true then.
    bool Start();
    // Immediate, or faded out over kAudioFadeMilliseconds.
    void Stop(bool bImmediate);
    void SetPaused(bool bPaused);
    bool GetPaused() const;
    bool IsPlaying() const;
    // Output frames mixed since the instance last started.
    uint64_t GetMixedFrames() const;
    void Set3DAttributes(const float afPosition[3]);
    void Get3DAttributes(float afPosition[3]) const;
    // Where the instance was when it last started: the place its first
    // mixed samples are heard from, whatever moved it since.
    void GetStartAttributes(float afPosition[3]) const;

    uint32_t GetNumParameters() const { return static_cast<uint32_t>(m_Parameters.size()); }
    // -1 when there is none of that name.
    int32_t FindParameter(const char* pszName) const;
    // Index -1 is the primary parameter, the first one.
    bool GetParameterInfo(int32_t nIndex, std::string* pName, float* pfMin, float* pfMax) const;
    bool SetParameterValue(int32_t nIndex, float fValue);
    bool GetParameterValue(int32_t nIndex, float* pfValue) const;
    // Lets a looping sound play out to its end.
    bool KeyOff();

    bool GetProperty(int32_t nIndex, float* pfValue) const;
    bool SetProperty(int32_t nIndex, float fValue);
    // The playing (else the first) variation's length, scaled by the pitch;
    // 0 without samples.
    uint32_t GetLengthMs() const;
    // Hands the instance back to the system, which releases it once it has
    // finished playing (the caller must not use it afterwards).
    void SetAutoRelease();

    ~XAudioEvent();

private:
    friend class XAudioEventSystem;
    friend class XAudioGroup;
    friend class XAudioSoundReader;
    XAudioEvent();
    int32_t ResolveIndex(int32_t nIndex) const;

    XAudioEventSystem* m_pSystem = nullptr;
    const XAudioEventDef* m_pDef = nullptr;
    XAudioGroup* m_pGroup = nullptr;
    uint32_t m_uEventInGroup = 0;
    std::vector<XAudioParameterDef> m_Parameters;
    std::vector<float> m_Values;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afStartPosition[3] = {0.0f, 0.0f, 0.0f};
    bool m_bAutoRelease = false;
    // Mixer state, under the system's lock.
    const XWaveSamples* m_pSamples = nullptr;
    // A streamed variation's reader, and the passes of a streamed loop
    // played through so far (its frames count on over the passes).
    std::unique_ptr<XAudioSoundReader> m_pReader;
    uint64_t m_uPass = 0;
    uint32_t m_uVariation = 0;
    bool m_bSelected = false; // "MultiSelect" has been set
    double m_dPosition = 0.0;
    float m_fFade = 1.0f;
    float m_fFadeStep = 0.0f;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bLoop = false;
    // Output frames mixed since the last start.
    uint64_t m_uMixedFrames = 0;
};

inline constexpr uint32_t kAudioFadeMilliseconds = 100;
// An instance asked to start again within three game steps of its start
// (99 ms of output) while it plays goes on instead of jumping back to its
// start: a caller that asks every step restarts it every third step at
// most. (Each fire-and-forget request is a voice of its own; the game's
// sound manager limits the events that come in floods.)
inline constexpr uint32_t kAudioRestartFrames = 3 * (kAudioOutputRate * 33 / 1000);

// A group of a loaded project: its sample data is loaded and freed as one.
class XAudioGroup
{
public:
    const std::string& GetPath() const;
    bool HasProperty(const char* pszName) const;
    // Reads the group's sample files on the calling thread and decodes them
    // on a loader thread; GetLoadState answers kAudioGroupLoading until they
    // are ready. A missing or unreadable file is logged and leaves its
    // variation silent.
    void LoadDataAsync();
    XAudioLoadState GetLoadState() const { return static_cast<XAudioLoadState>(m_uState.load()); }
    // Stops the group's playing instances and frees its data, waiting for a
    // load in progress to end.
    void FreeData();

private:
    friend class XAudioEventSystem;
    friend class XAudioEvent;
    XAudioGroup() = default;
    const XAudioGroupDef& Def() const;

    XAudioEventSystem* m_pSystem = nullptr;
    const XAudioProjectDef* m_pProject = nullptr;
    uint32_t m_uIndex = 0;
    std::atomic<uint32_t> m_uState{kAudioGroupUnloaded};
    std::atomic<bool> m_bCancel{false};
    std::thread m_Loader;
    // Per event of the group, per sound; written by the loader thread
    // before the state turns loaded, read by others only after. A streamed
    // sound's entry has its rate and channels and no samples.
    std::vector<std::vector<XWaveSamples>> m_Samples;
    // Per event, per sound: where a streamed sound's samples lie in its
    // file (no frames for one that is not streamed); written when the load
    // starts, on the game thread.
    std::vector<std::vector<XWaveLayout>> m_Layouts;
};

class XAudioStream;

// What mixing has cost so far, over every event system of the process: the
// CPU time the mixing thread spent in Mix (its own clock, so a thread that
// waits costs nothing), the output frames mixed, and the voice frames mixed
// (a voice mixed over a whole call adds the call's frames). A share of one
// core is the CPU time between two readings over the wall time between them.
struct XAudioMixCost
{
    uint64_t uCpuNanoseconds = 0;
    uint64_t uFrames = 0;
    uint64_t uVoiceFrames = 0;
    // The most voices one call mixed.
    uint32_t uMostVoices = 0;
};
XAudioMixCost XAudioGetMixCost();

// The mixer's own capture, for a test that listens to what a run of the game
// played. Asked for before the event system starts, it keeps that system
// from opening a device: nothing mixes until the run mixes its output by
// hand, as far as its game time has gone, so the recording follows the
// game's clock however fast the run plays. Each start of an event is noted
// with the output frame it starts at (the frame the next mix begins with)
// and the place it starts at (which only a 3-D event is heard by).
struct XAudioCapturedStart
{
    uint64_t uFrame = 0;
    std::string Path;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
};
void XAudioCaptureInsteadOfDevice();
bool XAudioIsCapturing();
// Mixes nFrames more stereo frames of the capturing system onto *pFrames and
// hands over the starts noted since the last call; false (nothing added)
// while no system captures.
bool XAudioMixCapture(uint32_t nFrames, std::vector<int16_t>* pFrames, std::vector<XAudioCapturedStart>* pStarts);

class XAudioEventSystem
{
public:
    XAudioEventSystem();
    ~XAudioEventSystem();
    XAudioEventSystem(const XAudioEventSystem&) = delete;
    XAudioEventSystem& operator=(const XAudioEventSystem&) = delete;

    // Opens the output device. Without a device (no driver, or bOpenDevice
    // false) the system still works and Mix can be called by hand: that is
    // the silent output. Always true.
    bool Init(bool bOpenDevice = true);
    bool HasDevice() const { return m_uDevice != 0; }
    // Stops everything, frees all projects and closes the device.
    void Release();

    // Sample files are found below this path (with a trailing separator).
    void SetMediaPath(const char* pszPath);
    const std::string& GetMediaPath() const { return m_MediaPath; }
    // Reads and parses a project file through the default storage; a
    // project of a name already loaded is not loaded again.
    bool LoadProject(const char* pszFile);
    bool IsProjectLoaded(const char* pszName) const;

    XAudioGroup* GetGroup(const char* pszPath);
    // Every operation that takes an event path also takes an event's bare
    // name (no "/"): it names the one event of that name in the loaded
    // projects, whichever group files it, so a sound named by its event
    // alone is heard. A bare name that no event has, or that several share,
    // names nothing; creating an instance of it is refused and logged once
    // per name (until the next project loads).
    bool EventExists(const char* pszPath) const;
    // A new instance of the event, or null for an unknown path. The group's
    // data is loaded (blocking) when it is not yet.
    XAudioEvent* GetEvent(const char* pszPath);
    void ReleaseEvent(XAudioEvent* pEvent);
    // Starts an instance that releases itself when it has finished.
    XAudioEvent* GetFireAndForgetEvent(const char* pszPath);
    // Stops every instance of the path (fading out unless immediate); the
    // count stopped.
    uint32_t StopEvents(const char* pszPath, bool bImmediate);
    // The instances of the path that play now (diagnostics and tests).
    uint32_t CountPlaying(const char* pszPath) const;
    // The newest playing instance of the path, or null (diagnostics and
    // tests; valid until the instance ends).
    XAudioEvent* FindPlaying(const char* pszPath);

    // Categories by index (g_apszAudioCategoryNames); -1 for another name.
    static int32_t FindCategory(const char* pszName);
    void SetCategoryVolume(uint32_t uCategory, float fVolume);
    float GetCategoryVolume(uint32_t uCategory) const;
    void SetCategoryPaused(uint32_t uCategory, bool bPaused);
    bool IsCategoryPaused(uint32_t uCategory) const;
    // "master" stops every event.
    void StopCategory(uint32_t uCategory);

    void Set3DListener(const float afPosition[3], const float afForward[3], const float afUp[3]);
    void Get3DListener(float afPosition[3], float afForward[3], float afUp[3]) const;

    bool GetReverbPreset(const char* pszName, XAudioReverb* pReverb) const;
    void SetReverbAmbient(const XAudioReverb& reverb);
    XAudioReverb GetReverbAmbient() const;

    // The instance of a music cue's event (release it with ReleaseEvent), or
    // null for an unknown cue.
    XAudioEvent* PrepareCue(uint32_t uId);

    // A user stream of 16-bit mono PCM at uRate, playing at once.
    XAudioStream* CreateStream(uint32_t uRate, XAudioStreamRead pfnRead, void* pUser);
    void SetStreamMuted(XAudioStream* pStream, bool bMuted);
    void ReleaseStream(XAudioStream* pStream);

    // Releases fire-and-forget instances that have finished, and reads the
    // streamed sounds that play ahead of the mix.
    void Update();

    // Mixes nFrames stereo frames of 16-bit samples at kAudioOutputRate.
    void Mix(int16_t* pOut, uint32_t nFrames);

    // Bytes of decoded sample data now and at most so far.
    void GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum) const;

    // Test hook: while held, loader threads wait before decoding, so a group
    // stays in kAudioGroupLoading.
    void HoldLoading(bool bHold);

    // The capture (XAudioMixCapture) of this system, which started while a
    // capture was asked for.
    void MixCapture(uint32_t nFrames, std::vector<int16_t>* pFrames, std::vector<XAudioCapturedStart>* pStarts);

private:
    friend class XAudioEvent;
    friend class XAudioGroup;
    friend class XAudioSoundReader;
    struct Project;
    struct Category
    {
        float fVolume = 1.0f;
        bool bPaused = false;
    };

    // The event of the path or bare name; for a bare name, puNamed (when
    // given) receives how many events bear it.
    const XAudioEventDef* FindEventDef(const char* pszPath, const Project** ppProject,
                                       uint32_t* puNamed = nullptr) const;
    XAudioEvent* NewEvent(const char* pszPath);
    void ReportUnresolvedName(const char* pszName, uint32_t uNamed);
    void MixEvent(XAudioEvent* pEvent, float* pMix, uint32_t nFrames);
    // Reads ahead each streamed sound that plays (game thread).
    void FillStreamedSounds();
    void AddSampleBytes(int64_t nBytes);
    static void DeviceCallback(void* pUser, uint8_t* pStream, int nLength);

    mutable std::mutex m_Lock;
    std::vector<std::unique_ptr<Project>> m_Projects;
    std::vector<std::unique_ptr<XAudioEvent>> m_Events;
    // The instances that play, which alone the mix visits: finished,
    // stopped and refused instances cost it nothing. Finished ones leave
    // at the next mix.
    std::vector<XAudioEvent*> m_Playing;
    std::vector<std::unique_ptr<XAudioStream>> m_Streams;
    // Bare names already reported as unknown or shared (under m_Lock).
    std::set<std::string> m_ReportedNames;
    Category m_aCategories[kAudioCategoryCount];
    float m_afListenerPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afListenerForward[3] = {0.0f, 0.0f, 1.0f};
    float m_afListenerUp[3] = {0.0f, 1.0f, 0.0f};
    XAudioReverb m_Reverb;
    std::string m_MediaPath;
    // By event path, the variation its next start plays when nobody
    // chooses one (under m_Lock).
    std::map<std::string, uint32_t> m_NextVariation;
    std::vector<float> m_MixBuffer;
    std::vector<int16_t> m_StreamBuffer;
    uint32_t m_uDevice = 0;
    bool m_bAudioStarted = false;
    // The capture: on when the system started while one was asked for; the
    // frames it has mixed and the starts not yet handed over (under m_Lock).
    bool m_bCapturing = false;
    uint64_t m_uCapturedFrames = 0;
    std::vector<XAudioCapturedStart> m_CapturedStarts;
    std::atomic<int64_t> m_nSampleBytes{0};
    std::atomic<int64_t> m_nSampleBytesMax{0};
    std::mutex m_HoldLock;
    std::condition_variable m_HoldChanged;
    bool m_bHold = false;
};
