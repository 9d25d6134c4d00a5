/*
 * Mixes the playing instances of named audio events and pulled user streams into 16-bit output,
 * either for an SDL device callback or for a capture that a caller drives. Project files supply
 * the event definitions, and asking for an event loads its group's samples on a loader thread.
 * Start puts an instance on the playing list, Mix advances it and drops it once it has ended, and
 * Update destroys finished auto-release instances and reads ahead for streamed sounds. The game
 * and mixing threads share the playing state under the system's one lock, while file access and
 * decoding stay outside it.
 */
#include "platform/audio/XAudioEventSystem.h"

#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"

namespace
{
// A sample file larger than this is refused before it is read.
constexpr uint32_t kMaxSampleFileBytes = 256u * 1024u * 1024u;
// The limit LoadProject hands to the file reader, separate from the larger one for sample files.
constexpr uint32_t kMaxProjectFileBytes = 16u * 1024u * 1024u;
// Instances alive at once; GetEvent refuses beyond.
constexpr size_t kMaxEventInstances = 1024;
// CreateStream returns null once this many user streams exist, which bounds the read callbacks one
// mix has to make.
constexpr size_t kMaxStreams = 64;
// Index into the category table. Its volume and pause apply on top of every other category's, and
// StopCategory takes it to mean all events.
constexpr uint32_t kMasterCategory = 5;

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Running totals for the whole process, added to by each Mix of any system. They are atomics
// because the mixing thread writes them while another thread may read them without the system's
// lock.
std::atomic<uint64_t> g_uMixNanoseconds{0};
std::atomic<uint64_t> g_uMixFrames{0};
// Grows by voices times frames, so three voices mixed over 1024 frames add 3072. Dividing CPU time
// by it gives a cost per voice and frame.
std::atomic<uint64_t> g_uMixVoiceFrames{0};
std::atomic<uint32_t> g_uMostVoices{0};

// CPU time of the calling thread, so time spent asleep waiting for the lock does not count as
// mixing cost. Two readings can be subtracted only when both come from the same thread, as they do
// within Mix.
uint64_t ThreadNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}
} // namespace

// Each total is loaded on its own, so a mix that finishes between two loads can appear in one
// figure and not yet in another.
XAudioMixCost XAudioGetMixCost()
{
    XAudioMixCost cost;
    cost.uCpuNanoseconds = g_uMixNanoseconds.load();
    cost.uFrames = g_uMixFrames.load();
    cost.uVoiceFrames = g_uMixVoiceFrames.load();
    cost.uMostVoices = g_uMostVoices.load();
    return cost;
}

// A user stream: 16-bit mono PCM pulled from its read function and
// resampled to the output rate by holding each source sample for its share
// of output frames (a 32.32 fixed-point step keeps the count exact).
class XAudioStream
{
public:
    XAudioStreamRead m_pfnRead = nullptr;
    void* m_pUser = nullptr;
    // Source samples per output frame in 32.32 fixed point. A source at half the output rate gives
    // 0x80000000, so a new sample is taken every second output frame.
    uint64_t m_uStep = 0;
    // The fraction of a source sample already used up. Mix keeps it below 1<<32 between calls,
    // which its count of the samples to read depends on.
    uint64_t m_uPhase = 0;
    // The sample being held. It outlives a mix so that the next buffer carries on with it, and it
    // starts as silence.
    int16_t m_nCurrent = 0;
    bool m_bMuted = false;
};

// Allocated on the heap and owned through a pointer, so groups and events can keep pointers into
// Def while the list of projects grows. Groups has one entry per Def.Groups entry, in the same
// order, which lets an event's uGroup index either.
struct XAudioEventSystem::Project
{
    XAudioProjectDef Def;
    std::vector<std::unique_ptr<XAudioGroup>> Groups;
};

// What the bytes of a streamed sound's file are read through before its
// layout is known: the chunks before the samples must lie within them.
constexpr uint32_t kStreamHeadBytes = 64u * 1024u;

// The part of a streamed sound read ahead of its mix: a ring of decoded
// frames, counted on over the passes of a loop (frame v of the sound
// played over and over is at v modulo the capacity). The game thread reads
// and decodes (Fill), the mixer takes frames; the ring's frames and counts
// are under the system's lock.
class XAudioSoundReader
{
public:
    // Opens the file and reads the first of it; null (logged) when it
    // cannot be read or is no longer the file the layout was read from.
    static std::unique_ptr<XAudioSoundReader> Open(XAudioEventSystem* pSystem, const std::string& strPath,
                                                   const XWaveLayout& layout, bool bLoop)
    {
        IXStream* pStream = nullptr;
        XStreamStats stats = {};
        // The size is checked again here because the layout was read when the group loaded, and
        // the file may have changed since. Both the start of the samples and their full length
        // must still lie within it.
        if (XFAILED(QorGetDefaultStorage()->OpenStream(strPath.c_str(), kStreamOpenRead, &pStream)) || !pStream ||
            XFAILED(pStream->Stat(&stats)) ||
            stats.nSize - layout.uDataOffset < static_cast<uint64_t>(layout.uFrames) * layout.GetFrameBytes() ||
            stats.nSize < layout.uDataOffset || XFAILED(pStream->Seek(layout.uDataOffset, kSeekSet, nullptr)))
        {
            QorGetWarningStream()->Printf("Audio: streamed sample file %s cannot be read\n", strPath.c_str());
            if (pStream)
                pStream->Release();
            return nullptr;
        }
        // From here the reader owns the stream and releases it in its destructor. The failure path
        // above has to release it by hand because no reader exists yet.
        std::unique_ptr<XAudioSoundReader> p(new XAudioSoundReader(pSystem, strPath, layout, pStream));
        // No lock is passed because the mixer cannot see this reader until Start stores it in the
        // event. Needing frame 0, it fills the ring as far as the capacity or, without a loop, the
        // end of the file.
        p->Read(nullptr, 0, bLoop);
        return p;
    }

    // This can run while the system's lock is held, for instance when ReleaseEvent erases an
    // instance. AddSampleBytes must therefore go on working without that lock.
    ~XAudioSoundReader()
    {
        m_pStream->Release();
        m_pSystem->AddSampleBytes(-static_cast<int64_t>(m_Ring.size() * sizeof(float)));
    }

    uint32_t Frames() const { return m_Layout.uFrames; }
    // Frame v of the sound played over and over, or null when it has not
    // been read yet (or has already been passed).
    const float* Frame(uint64_t v) const
    {
        // The ring holds the last m_uCapacity frames written. With a capacity of 4 and 10 written,
        // frames 6 to 9 are there: 6 is found in slot 2, while 5 has been overwritten and 10 is
        // not read yet, so both give null.
        if (v >= m_uWritten || v + m_uCapacity < m_uWritten)
            return nullptr;
        return &m_Ring[static_cast<size_t>(v % m_uCapacity) * m_Layout.uChannels];
    }
    // The file gave out: what is not read by now never will be.
    bool Failed() const { return m_bFailed; }
    // The mixer found a frame it needed not yet read.
    void NoteDry() { m_bDry = true; }

    // Reads on while the ring has room: up to the capacity past the first
    // frame the event's mix still needs, on past the end of the file from
    // its start while the event loops. Takes the lock only to read the
    // event's place and to put what it decoded in the ring.
    void Fill(std::mutex& rLock, const XAudioEvent& event)
    {
        // Counted over all passes, like the ring. In the third pass (m_uPass 2) of a 100-frame
        // sound at position 30.5, the first frame still needed is 230.
        uint64_t uNeeded = 0;
        bool bLoop = false;
        {
            std::lock_guard<std::mutex> lock(rLock);
            uNeeded = event.m_uPass * m_Layout.uFrames + static_cast<uint64_t>(event.m_dPosition);
            // Taken afresh on each fill because KeyOff clears it during play, after which reading
            // must stop at the end of the file.
            bLoop = event.m_bLoop;
            if (m_bDry && !m_bDryReported)
            {
                // Reported once per reader, which means once per start of the sound, however often
                // the mixer runs dry.
                m_bDryReported = true;
                QorGetWarningStream()->Printf("Audio: %s was mixed faster than it was read; it waited\n",
                                              m_Path.c_str());
            }
        }
        Read(&rLock, uNeeded, bLoop);
    }

private:
    // Takes over pStream. The ring is sized once here and counted in the sample memory figures,
    // and the destructor subtracts the same amount.
    XAudioSoundReader(XAudioEventSystem* pSystem, const std::string& strPath, const XWaveLayout& layout,
                      IXStream* pStream)
        : m_pSystem(pSystem), m_Path(strPath), m_Layout(layout), m_pStream(pStream)
    {
        // At least two frames, since the mixer interpolates between a frame and its successor and
        // needs both in the ring together.
        m_uCapacity = std::max<uint32_t>(2, static_cast<uint32_t>(layout.uRate * kAudioStreamAheadSeconds));
        // The most frames read and decoded in one turn of Read's loop. It is at least 1 so that a
        // low rate cannot round it to zero and stop the reading.
        m_uPart = std::max<uint32_t>(1, static_cast<uint32_t>(layout.uRate * kAudioStreamPartSeconds));
        m_Ring.resize(static_cast<size_t>(m_uCapacity) * layout.uChannels);
        m_pSystem->AddSampleBytes(static_cast<int64_t>(m_Ring.size() * sizeof(float)));
    }

    // Reads part after part until the ring is full, a sound that does not loop has reached its
    // end, or the file fails. File access and decoding run without the lock, and only the copy
    // into the ring takes it. A null pLock means that no other thread can reach the reader yet.
    void Read(std::mutex* pLock, uint64_t uNeeded, bool bLoop)
    {
        while (!m_bFailed)
        {
            // At the end of a looping sound the file goes back to its start while m_uWritten keeps
            // counting. Frame v therefore stays (pass × length + index), which is how MixEvent
            // asks for it. The test for zero frames keeps an empty sound from looping here for
            // ever.
            if (m_uFileFrame == m_Layout.uFrames)
            {
                if (!bLoop || m_Layout.uFrames == 0)
                    return;
                if (XFAILED(m_pStream->Seek(m_Layout.uDataOffset, kSeekSet, nullptr)))
                {
                    Fail("cannot go back to its start");
                    return;
                }
                m_uFileFrame = 0;
            }
            // Writing stops at uNeeded plus the capacity, so the frame still needed is not
            // overwritten. With a capacity of 100, frame 30 needed and 90 written, there is room
            // for 40; with parts of 25 that becomes a read of 25 and then one of 15.
            const uint64_t uRoom = uNeeded + m_uCapacity - m_uWritten;
            const uint32_t uFrames = static_cast<uint32_t>(
                std::min<uint64_t>({uRoom, m_uPart, static_cast<uint64_t>(m_Layout.uFrames - m_uFileFrame)}));
            if (uFrames == 0)
                return;
            const uint32_t uBytes = uFrames * m_Layout.GetFrameBytes();
            m_Bytes.resize(uBytes);
            uint32_t uRead = 0;
            // A short read counts as a failure too, because the layout promised these frames and
            // decoding a partly filled buffer would play old bytes.
            if (XFAILED(m_pStream->Read(m_Bytes.data(), uBytes, &uRead)) || uRead != uBytes)
            {
                Fail("stopped short");
                return;
            }
            m_Decoded.resize(static_cast<size_t>(uFrames) * m_Layout.uChannels);
            XDecodeWaveFrames(m_Layout, m_Bytes.data(), uFrames, m_Decoded.data());
            // Locked only now that the frames are decoded, so the mixer waits for a memory copy at
            // most and not for the disk.
            std::unique_lock<std::mutex> lock;
            if (pLock)
                lock = std::unique_lock<std::mutex>(*pLock);
            // Copied frame by frame because a part may run over the end of the ring and continue
            // at its start.
            for (uint32_t k = 0; k < uFrames; ++k)
                std::memcpy(&m_Ring[static_cast<size_t>((m_uWritten + k) % m_uCapacity) * m_Layout.uChannels],
                            &m_Decoded[static_cast<size_t>(k) * m_Layout.uChannels],
                            m_Layout.uChannels * sizeof(float));
            // Advanced under the same lock as the copy, since Frame treats everything below this
            // count as ready to play.
            m_uWritten += uFrames;
            m_uFileFrame += uFrames;
        }
    }

    // Final for this reader: Read does nothing afterwards. Frames already in the ring still play,
    // and MixEvent ends the voice when it asks for one that is missing.
    void Fail(const char* pszWhy)
    {
        QorGetWarningStream()->Printf("Audio: streamed sample file %s %s at frame %u\n", m_Path.c_str(), pszWhy,
                                      m_uFileFrame);
        m_bFailed = true;
    }

    XAudioEventSystem* m_pSystem;
    std::string m_Path;
    XWaveLayout m_Layout;
    IXStream* m_pStream;
    uint32_t m_uCapacity = 0;
    uint32_t m_uPart = 0;
    std::vector<float> m_Ring;
    // Frames of the sound played over and over put in the ring so far, and
    // the next frame of the file to read (game thread; the first also under
    // the lock).
    uint64_t m_uWritten = 0;
    uint32_t m_uFileFrame = 0;
    bool m_bFailed = false;
    bool m_bDry = false;
    bool m_bDryReported = false;
    // Scratch of the game thread.
    std::vector<uint8_t> m_Bytes;
    std::vector<float> m_Decoded;
};

// ---------------------------------------------------------------- events

XAudioEvent::XAudioEvent() = default;
// Defined here, where XAudioSoundReader is a complete type, because destroying the event also
// destroys the reader it owns.
XAudioEvent::~XAudioEvent() = default;

const std::string& XAudioEvent::GetPath() const
{
    return m_pDef->Path;
}

// Index -1 stands for the first parameter, and any other index out of range gives -1.
// FindParameter also returns -1 for an unknown name, so callers must test its result before
// passing it on, or they reach the first parameter instead.
int32_t XAudioEvent::ResolveIndex(int32_t nIndex) const
{
    if (nIndex == -1)
        nIndex = 0;
    return nIndex >= 0 && static_cast<size_t>(nIndex) < m_Parameters.size() ? nIndex : -1;
}

// Chooses a take, opens its reader if the sound is streamed, and then resets the playing state in
// one go under the lock. It returns false when the group is not loaded, the event has no sounds or
// the chosen sound has nothing to play. On those paths whatever the instance was playing before is
// left alone.
bool XAudioEvent::Start()
{
    std::unique_lock<std::mutex> lock(m_pSystem->m_Lock);
    if (m_pGroup->GetLoadState() != kAudioGroupLoaded || m_pDef->Sounds.empty())
        return false;
    // Asked again soon after its start (a fade-out is a stop, so a fading
    // voice starts afresh).
    if (m_bPlaying && !m_bPaused && m_pSamples && m_fFadeStep == 0.0f && m_uMixedFrames < kAudioRestartFrames)
        return true;
    uint32_t uVariation = 0;
    int32_t nSelect = FindParameter("MultiSelect");
    if (nSelect >= 0 && m_bSelected)
    {
        // The value is truncated and held to the last take. With three takes, 1.7 picks take 1,
        // and 3.0, which the parameter added by NewEvent allows, picks take 2.
        float f = m_Values[nSelect];
        uVariation = f > 0.0f ? static_cast<uint32_t>(f) : 0;
        uVariation = std::min<uint32_t>(uVariation, static_cast<uint32_t>(m_pDef->Sounds.size() - 1));
    }
    else if (m_pDef->Sounds.size() > 1)
    {
        // Nobody chose: the event's takes in turn, from one start of any
        // of its instances to the next, so a step or a bounce heard again
        // is another take (in a fixed order: nothing here draws from a
        // random stream, least of all the match's).
        uint32_t& uNext = m_pSystem->m_NextVariation[m_pDef->Path];
        // Three takes play as 0, 1, 2, 0 and so on. The counter is kept per event path, and it
        // moves on even if this start fails further down.
        uVariation = uNext % static_cast<uint32_t>(m_pDef->Sounds.size());
        uNext = uVariation + 1;
    }
    // Copied by value because the lock is dropped below while the layout is still in use, and
    // FreeData clears the table it comes from. A frame count of zero means the sound is not
    // streamed.
    const XWaveLayout layout = m_pGroup->m_Layouts[m_uEventInGroup][uVariation];
    std::unique_ptr<XAudioSoundReader> pReader;
    if (layout.uFrames)
    {
        // Opened and read ahead outside the lock, so the mix goes on
        // meanwhile.
        const std::string strPath = m_pSystem->m_MediaPath + m_pDef->Sounds[uVariation];
        const bool bLoop = m_pDef->bLoop;
        lock.unlock();
        pReader = XAudioSoundReader::Open(m_pSystem, strPath, layout, bLoop);
        lock.lock();
        // The group is checked again because its state may have changed while the lock was
        // released, and the sample table must not be indexed unless it is loaded.
        if (!pReader || m_pGroup->GetLoadState() != kAudioGroupLoaded)
            return false;
    }
    // For a streamed sound this entry holds just the rate and channel count, with no frames. That
    // is why the test for zero frames below applies only without a reader; there it catches a file
    // that was missing or refused.
    const XWaveSamples& samples = m_pGroup->m_Samples[m_uEventInGroup][uVariation];
    if (!pReader && samples.GetFrameCount() == 0)
        return false;
    // Replaces the reader of an earlier start, under the lock because the mixer may be using the
    // old one. For a sound held in memory it becomes null, which tells MixEvent to read from the
    // samples.
    m_pReader = std::move(pReader);
    m_uPass = 0;
    m_pSamples = &samples;
    m_uVariation = uVariation;
    m_dPosition = 0.0;
    m_fFade = 1.0f;
    m_fFadeStep = 0.0f;
    m_bLoop = m_pDef->bLoop;
    m_bPaused = false;
    m_uMixedFrames = 0;
    // Keeps the position as it is at this moment, so Set3DAttributes has to come before Start for
    // GetStartAttributes to report it.
    std::memcpy(m_afStartPosition, m_afPosition, sizeof m_afStartPosition);
    if (!m_bPlaying)
        m_pSystem->m_Playing.push_back(this);
    m_bPlaying = true;
    if (m_pSystem->m_bCapturing)
    {
        XAudioCapturedStart start;
        // Starts are stamped with the number of frames captured so far, which is the first frame
        // of the next capture. After two captures of 800 frames, a start is stamped 1600.
        start.uFrame = m_pSystem->m_uCapturedFrames;
        start.Path = m_pDef->Path;
        std::memcpy(start.afPosition, m_afPosition, sizeof start.afPosition);
        m_pSystem->m_CapturedStarts.push_back(std::move(start));
    }
    return true;
}

// An immediate stop just clears the flag, and Mix or Update later takes the instance off the
// playing list. Otherwise MixEvent fades the voice out, during which IsPlaying still says true. A
// second soft stop leaves a fade under way as it is.
void XAudioEvent::Stop(bool bImmediate)
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    if (!m_bPlaying)
        return;
    if (bImmediate)
        m_bPlaying = false;
    else if (m_fFadeStep == 0.0f)
        m_fFadeStep = 1000.0f / (kAudioFadeMilliseconds * static_cast<float>(kAudioOutputRate));
}

// A paused voice keeps its place and stays on the playing list. MixEvent skips it altogether, so a
// fade-out stands still as well.
void XAudioEvent::SetPaused(bool bPaused)
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    m_bPaused = bPaused;
}

bool XAudioEvent::GetPaused() const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    return m_bPaused;
}

bool XAudioEvent::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    return m_bPlaying;
}

// Output frames mixed since the last start, not source frames. Time spent paused does not count,
// and Start uses the figure to recognise a repeated request.
uint64_t XAudioEvent::GetMixedFrames() const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    return m_uMixedFrames;
}

void XAudioEvent::Set3DAttributes(const float afPosition[3])
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    std::memcpy(m_afPosition, afPosition, sizeof m_afPosition);
}

void XAudioEvent::Get3DAttributes(float afPosition[3]) const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    std::memcpy(afPosition, m_afPosition, sizeof m_afPosition);
}

void XAudioEvent::GetStartAttributes(float afPosition[3]) const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    std::memcpy(afPosition, m_afStartPosition, sizeof m_afStartPosition);
}

int32_t XAudioEvent::FindParameter(const char* pszName) const
{
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].Name == pszName)
            return static_cast<int32_t>(i);
    return -1;
}

// Each output pointer may be null. No lock is needed for names and ranges, which NewEvent fills in
// before the instance joins the list and nothing here changes afterwards.
bool XAudioEvent::GetParameterInfo(int32_t nIndex, std::string* pName, float* pfMin, float* pfMax) const
{
    nIndex = ResolveIndex(nIndex);
    if (nIndex < 0)
        return false;
    if (pName)
        *pName = m_Parameters[nIndex].Name;
    if (pfMin)
        *pfMin = m_Parameters[nIndex].fMin;
    if (pfMax)
        *pfMax = m_Parameters[nIndex].fMax;
    return true;
}

// The value is clamped to the parameter's range, while NaN and infinity are refused because
// clamping would let a NaN through to the gain.
bool XAudioEvent::SetParameterValue(int32_t nIndex, float fValue)
{
    nIndex = ResolveIndex(nIndex);
    if (nIndex < 0 || !std::isfinite(fValue))
        return false;
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    m_Values[nIndex] = std::clamp(fValue, m_Parameters[nIndex].fMin, m_Parameters[nIndex].fMax);
    // From now on Start uses the chosen take and no longer goes through them in turn, even if the
    // value set equals the one already there.
    if (m_Parameters[nIndex].Name == "MultiSelect")
        m_bSelected = true;
    return true;
}

bool XAudioEvent::GetParameterValue(int32_t nIndex, float* pfValue) const
{
    nIndex = ResolveIndex(nIndex);
    if (nIndex < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    *pfValue = m_Values[nIndex];
    return true;
}

// Lets the current pass play to its end and then stop, with no fade. Only this run is affected,
// since Start takes the loop setting from the definition again.
bool XAudioEvent::KeyOff()
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    if (!m_bPlaying)
        return false;
    m_bLoop = false;
    return true;
}

// Loop and length come from the definition, so KeyOff does not change what is reported. An unknown
// index returns false and leaves *pfValue untouched.
bool XAudioEvent::GetProperty(int32_t nIndex, float* pfValue) const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    switch (nIndex)
    {
    case kEventPropertyVolume:
        *pfValue = m_fVolume;
        return true;
    case kEventPropertyPitch:
    case kEventPropertyPitchSet:
        *pfValue = m_fPitch;
        return true;
    case kEventPropertyMode:
        *pfValue = m_pDef->b3D ? kEventMode3D : kEventMode2D;
        return true;
    case kEventPropertyLoop:
        *pfValue = m_pDef->bLoop ? 1.0f : 0.0f;
        return true;
    case kEventPropertyLength:
        *pfValue = m_pDef->Sounds.empty() ? kEventLengthNone
                   : m_pDef->bLoop        ? kEventLengthLooping
                                          : kEventLengthOneShot;
        return true;
    default:
        return false;
    }
}

// Only volume and pitch can be set; mode, loop and length can be read but are refused here.
bool XAudioEvent::SetProperty(int32_t nIndex, float fValue)
{
    if (!std::isfinite(fValue))
        return false;
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    switch (nIndex)
    {
    case kEventPropertyVolume:
        m_fVolume = std::clamp(fValue, 0.0f, 4.0f);
        return true;
    case kEventPropertyPitch:
    case kEventPropertyPitchSet:
        // The lower limit keeps the mixer's step above zero, so a voice goes on moving, and keeps
        // this factor of the divisor in GetLengthMs from being zero.
        m_fPitch = std::clamp(fValue, 0.05f, 20.0f);
        return true;
    default:
        return false;
    }
}

// Gives the length of the take last started or, before any start, of the first take if the group
// is loaded; otherwise 0. At 24000 frames a second, 48000 frames last 2000 ms, and an instance
// pitch of 2 makes that 1000.
uint32_t XAudioEvent::GetLengthMs() const
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    const XWaveSamples* pSamples = m_pSamples;
    uint32_t uVariation = m_uVariation;
    if (!pSamples && m_pGroup->GetLoadState() == kAudioGroupLoaded && !m_pDef->Sounds.empty())
    {
        pSamples = &m_pGroup->m_Samples[m_uEventInGroup][0];
        uVariation = 0;
    }
    // Past this test the group's tables are filled: FreeData sets m_pSamples to null under the
    // same lock before it clears them, and the other way in checked the load state.
    if (!pSamples || pSamples->uRate == 0)
        return 0;
    // A streamed sound is as long as its file says, read or not.
    const uint32_t uStreamed = m_pGroup->m_Layouts[m_uEventInGroup][uVariation].uFrames;
    const uint32_t uFrames = uStreamed ? uStreamed : pSamples->GetFrameCount();
    double dMs = 1000.0 * uFrames / (pSamples->uRate * static_cast<double>(m_pDef->fPitch * m_fPitch));
    return static_cast<uint32_t>(dMs);
}

// After this the system destroys the instance in the first Update that finds it not playing, so
// the caller's pointer may be dead from then on.
void XAudioEvent::SetAutoRelease()
{
    std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
    m_bAutoRelease = true;
}

// ---------------------------------------------------------------- groups

namespace
{
// The layout of a streamed sound's file from its first bytes.
bool ReadStreamedLayout(const std::string& strPath, XWaveLayout* pLayout, const char** ppszError)
{
    IXStream* pStream = nullptr;
    XStreamStats stats = {};
    std::vector<uint8_t> head;
    bool bRead = XSUCCEEDED(QorGetDefaultStorage()->OpenStream(strPath.c_str(), kStreamOpenRead, &pStream)) &&
                 pStream && XSUCCEEDED(pStream->Stat(&stats));
    if (bRead)
    {
        // A file shorter than the head is read whole. An empty one skips the read and leaves the
        // verdict, and the error text, to the layout parser.
        head.resize(std::min(stats.nSize, kStreamHeadBytes));
        uint32_t uRead = 0;
        bRead = head.empty() ||
                (XSUCCEEDED(pStream->Read(head.data(), static_cast<uint32_t>(head.size()), &uRead)) &&
                 uRead == head.size());
    }
    if (pStream)
        pStream->Release();
    if (!bRead)
    {
        *ppszError = "it cannot be read";
        return false;
    }
    return XReadWaveLayout(head.data(), static_cast<uint32_t>(head.size()), stats.nSize, pLayout, ppszError);
}
} // namespace

const XAudioGroupDef& XAudioGroup::Def() const
{
    return m_pProject->Groups[m_uIndex];
}

const std::string& XAudioGroup::GetPath() const
{
    return Def().Path;
}

bool XAudioGroup::HasProperty(const char* pszName) const
{
    for (const std::string& property : Def().Properties)
        if (property == pszName)
            return true;
    return false;
}

// Reads the group's files on the calling thread and leaves decoding to a loader thread. A file
// that cannot be read or decoded is logged and leaves an empty sound, so the rest of the group
// still loads and just that sound will not start. Calling it while loading or loaded does nothing.
void XAudioGroup::LoadDataAsync()
{
    if (GetLoadState() != kAudioGroupUnloaded)
        return;
    // A loader that has finished stays joinable until joined, and assigning a new thread over a
    // joinable one would end the program.
    if (m_Loader.joinable())
        m_Loader.join();
    // Files are read here, through the storage (which belongs to the game
    // thread); only the decoding moves to the loader thread.
    // A streamed sound gives only the layout its first bytes describe: it
    // is read while it plays.
    const XAudioGroupDef& def = Def();
    std::vector<std::vector<std::vector<uint8_t>>> files(def.Events.size());
    std::vector<std::vector<std::string>> names(def.Events.size());
    std::vector<std::vector<XWaveSamples>> samples(def.Events.size());
    m_Layouts.assign(def.Events.size(), {});
    for (size_t i = 0; i < def.Events.size(); ++i)
    {
        const XAudioEventDef& event = m_pProject->Events[def.Events[i]];
        files[i].resize(event.Sounds.size());
        samples[i].resize(event.Sounds.size());
        m_Layouts[i].resize(event.Sounds.size());
        for (size_t j = 0; j < event.Sounds.size(); ++j)
        {
            std::string path = m_pSystem->m_MediaPath + event.Sounds[j];
            names[i].push_back(path);
            if (event.bStream)
            {
                const char* pszError = nullptr;
                XWaveLayout& layout = m_Layouts[i][j];
                if (!ReadStreamedLayout(path, &layout, &pszError))
                    QorGetWarningStream()->Printf("Audio: streamed sample file %s of %s refused: %s\n", path.c_str(),
                                                  event.Path.c_str(), pszError);
                else
                {
                    // The mixer takes rate and channels from the sample entry even for a streamed
                    // sound, so both are filled in here though no frames are stored.
                    samples[i][j].uRate = layout.uRate;
                    samples[i][j].uChannels = layout.uChannels;
                }
            }
            else if (!QorReadWholeFile(path.c_str(), kMaxSampleFileBytes, &files[i][j]))
                QorGetWarningStream()->Printf("Audio: sample file %s of %s cannot be read\n", path.c_str(),
                                              event.Path.c_str());
        }
    }
    m_bCancel = false;
    // Set before the thread exists, so that its later change to loaded cannot be overwritten here.
    m_uState = kAudioGroupLoading;
    m_Loader = std::thread([this, files = std::move(files), names = std::move(names),
                            samples = std::move(samples)]() mutable {
        {
            std::unique_lock<std::mutex> hold(m_pSystem->m_HoldLock);
            // Waits while HoldLoading is in force. Cancelling also ends the wait, since FreeData
            // would otherwise join a thread that never wakes.
            m_pSystem->m_HoldChanged.wait(hold, [this] { return !m_pSystem->m_bHold || m_bCancel; });
        }
        int64_t nBytes = 0;
        for (size_t i = 0; i < files.size() && !m_bCancel; ++i)
        {
            for (size_t j = 0; j < files[i].size(); ++j)
            {
                // Streamed sounds have nothing to decode here. The loader may read the layouts
                // without the lock because FreeData joins it before clearing them.
                if (m_Layouts[i][j].uFrames)
                    continue;
                const char* pszError = "no bytes (the file is empty or did not read)";
                if (files[i][j].empty() ||
                    !XReadWave(files[i][j].data(), static_cast<uint32_t>(files[i][j].size()), &samples[i][j],
                               &pszError))
                {
                    QorGetWarningStream()->Printf("Audio: sample file %s refused: %s\n", names[i][j].c_str(),
                                                  pszError);
                    // Drops whatever a refused file left behind, so that Start sees zero frames.
                    samples[i][j] = XWaveSamples();
                }
                nBytes += static_cast<int64_t>(samples[i][j].Samples.size() * sizeof(float));
            }
        }
        // A cancelled load publishes nothing and counts no bytes. The state stays at loading until
        // FreeData, which is waiting in its join, sets it to unloaded.
        if (m_bCancel)
            return;
        m_Samples = std::move(samples);
        m_pSystem->AddSampleBytes(nBytes);
        // Must come last: the release order makes the samples visible to a thread that sees the
        // loaded state through an acquiring read.
        m_uState.store(kAudioGroupLoaded, std::memory_order_release);
    });
}

// Cancels and joins the loader first, then silences the group's instances and clears the tables
// under the lock. The instances themselves survive, but cannot start again until the group has
// been loaded anew.
void XAudioGroup::FreeData()
{
    {
        // The flag is set under the lock the loader waits with; otherwise the change could fall
        // between the loader's test and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> hold(m_pSystem->m_HoldLock);
        m_bCancel = true;
    }
    m_pSystem->m_HoldChanged.notify_all();
    if (m_Loader.joinable())
        m_Loader.join();
    int64_t nBytes = 0;
    {
        std::lock_guard<std::mutex> lock(m_pSystem->m_Lock);
        for (auto& pEvent : m_pSystem->m_Events)
            if (pEvent->m_pGroup == this)
            {
                // The instances let go of the samples and readers before the tables are cleared,
                // all under one lock, so the mixer cannot meet a pointer into freed samples.
                pEvent->m_bPlaying = false;
                pEvent->m_pSamples = nullptr;
                pEvent->m_pReader.reset();
            }
        for (auto& sounds : m_Samples)
            for (auto& sound : sounds)
                nBytes += static_cast<int64_t>(sound.Samples.size() * sizeof(float));
        m_Samples.clear();
        m_Layouts.clear();
        m_uState = kAudioGroupUnloaded;
    }
    m_pSystem->AddSampleBytes(-nBytes);
    m_bCancel = false;
}

// ---------------------------------------------------------------- system

XAudioEventSystem::XAudioEventSystem() = default;

XAudioEventSystem::~XAudioEventSystem()
{
    Release();
}

namespace
{
// The capture asked for, and the system that captures (one at a time: the
// first to start while it is asked for).
std::atomic<bool> g_bCaptureAsked{false};
// Held for the whole of a capture, so Release on another thread cannot take the system away
// halfway through. Where both are taken, it comes before the system's own lock.
std::mutex g_CaptureLock;
XAudioEventSystem* g_pCapturing = nullptr;
} // namespace

void XAudioCaptureInsteadOfDevice()
{
    g_bCaptureAsked = true;
}

bool XAudioIsCapturing()
{
    std::lock_guard<std::mutex> lock(g_CaptureLock);
    return g_pCapturing != nullptr;
}

// Returns false when no system is capturing. Otherwise it appends to both vectors and leaves what
// they already hold.
bool XAudioMixCapture(uint32_t nFrames, std::vector<int16_t>* pFrames, std::vector<XAudioCapturedStart>* pStarts)
{
    std::lock_guard<std::mutex> lock(g_CaptureLock);
    if (!g_pCapturing)
        return false;
    g_pCapturing->MixCapture(nFrames, pFrames, pStarts);
    return true;
}

void XAudioEventSystem::MixCapture(uint32_t nFrames, std::vector<int16_t>* pFrames,
                                   std::vector<XAudioCapturedStart>* pStarts)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Hands over the starts since the last capture and counts the new frames in the same
        // locked step, so a start made from now on is stamped with the end of this capture.
        pStarts->insert(pStarts->end(), m_CapturedStarts.begin(), m_CapturedStarts.end());
        m_CapturedStarts.clear();
        m_uCapturedFrames += nFrames;
    }
    // A run may mix far more at once than a streamed sound reads ahead: it
    // mixes in parts, reading on between them as the game thread would
    // between a device's calls.
    constexpr uint32_t kPart = kAudioOutputRate / 10;
    size_t uAt = pFrames->size();
    pFrames->resize(uAt + static_cast<size_t>(nFrames) * kAudioOutputChannels);
    for (uint32_t uDone = 0; uDone < nFrames;)
    {
        // The last part is whatever remains: with parts of 4800, a capture of 10000 frames is
        // mixed as 4800, 4800 and 400.
        const uint32_t u = std::min(kPart, nFrames - uDone);
        // Comes before each part, because a looping or long streamed sound would otherwise run dry
        // in the middle of a large capture.
        FillStreamedSounds();
        Mix(pFrames->data() + uAt, u);
        uAt += static_cast<size_t>(u) * kAudioOutputChannels;
        uDone += u;
    }
}

// Every path returns true, since a missing driver or device just means silence. When a capture has
// been asked for, the first system to get here takes it and opens no device; later ones go on to
// the device as usual.
bool XAudioEventSystem::Init(bool bOpenDevice)
{
    if (g_bCaptureAsked && !m_bCapturing)
    {
        std::lock_guard<std::mutex> lock(g_CaptureLock);
        if (!g_pCapturing)
        {
            g_pCapturing = this;
            m_bCapturing = true;
            return true;
        }
    }
    // Also makes a repeated call harmless, as a device already open is kept and a capturing system
    // does not open one.
    if (!bOpenDevice || m_uDevice || m_bCapturing)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        QorGetWarningStream()->Printf("Audio: no audio driver (%s); output is silent\n", SDL_GetError());
        return true;
    }
    // Remembers that the SDL audio subsystem was initialised, so that Release matches it with
    // exactly one quit.
    m_bAudioStarted = true;
    SDL_AudioSpec want = {};
    want.freq = static_cast<int>(kAudioOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kAudioOutputChannels);
    want.samples = 1024;
    want.callback = &XAudioEventSystem::DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have = {};
    // SDL converts to whatever the device wants: the mix keeps one format.
    m_uDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m_uDevice)
    {
        QorGetWarningStream()->Printf("Audio: no output device (%s); output is silent\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_bAudioStarted = false;
        return true;
    }
    // SDL opens a device paused. The callback, and with it the mixing thread, starts to run from
    // here.
    SDL_PauseAudioDevice(m_uDevice, 0);
    return true;
}

// The order matters: first the sources of mixing go, then the loaders, then the data. Running it
// again from the destructor finds nothing left to do.
void XAudioEventSystem::Release()
{
    if (m_bCapturing)
    {
        std::lock_guard<std::mutex> lock(g_CaptureLock);
        if (g_pCapturing == this)
            g_pCapturing = nullptr;
        m_bCapturing = false;
    }
    if (m_uDevice)
    {
        // SDL returns from this once the callback is no longer running, so no device mix can touch
        // what is torn down below. It is called without the system's lock, which a callback still
        // in progress may be waiting for.
        SDL_CloseAudioDevice(m_uDevice);
        m_uDevice = 0;
    }
    if (m_bAudioStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_bAudioStarted = false;
    }
    // Done before the lock is taken, because FreeData takes it itself and the mutex is not
    // recursive.
    for (auto& pProject : m_Projects)
        for (auto& pGroup : pProject->Groups)
            pGroup->FreeData();
    std::lock_guard<std::mutex> lock(m_Lock);
    // The playing list holds bare pointers and is cleared before the instances, and those go
    // before the projects their definitions and groups belong to. All pointers to events, groups
    // and streams handed out earlier are dead after this.
    m_Playing.clear();
    m_Events.clear();
    m_Streams.clear();
    m_Projects.clear();
    m_ReportedNames.clear();
}

// Put in front of sound names with no separator added, so the path has to end with one. Streamed
// sounds use it again at each start, not just when their group loads.
void XAudioEventSystem::SetMediaPath(const char* pszPath)
{
    m_MediaPath = pszPath ? pszPath : "";
}

bool XAudioEventSystem::LoadProject(const char* pszFile)
{
    std::vector<uint8_t> data;
    if (!QorReadWholeFile(pszFile, kMaxProjectFileBytes, &data))
    {
        QorGetWarningStream()->Printf("Audio: project %s cannot be read\n", pszFile);
        return false;
    }
    auto pProject = std::make_unique<Project>();
    std::string error;
    if (!XParseAudioProject(data.data(), static_cast<uint32_t>(data.size()), &pProject->Def, &error))
    {
        QorGetWarningStream()->Printf("Audio: project %s refused: %s\n", pszFile, error.c_str());
        // As a missing project would be: the storage's file-event handler
        // decides whether the program can go on.
        QorReportUnreadableFile(pszFile, error.c_str());
        return false;
    }
    // Judged by the name inside the project and not by its file name. Loading the same project
    // twice counts as success, and the second copy is dropped.
    if (IsProjectLoaded(pProject->Def.Name.c_str()))
        return true;
    for (uint32_t i = 0; i < pProject->Def.Groups.size(); ++i)
    {
        auto pGroup = std::unique_ptr<XAudioGroup>(new XAudioGroup());
        pGroup->m_pSystem = this;
        // Points into the heap-allocated project, so it stays valid when the unique_ptr is moved
        // into the list below.
        pGroup->m_pProject = &pProject->Def;
        pGroup->m_uIndex = i;
        pProject->Groups.push_back(std::move(pGroup));
    }
    m_Projects.push_back(std::move(pProject));
    // The new project may give a reported name its one event, or a second.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ReportedNames.clear();
    return true;
}

bool XAudioEventSystem::IsProjectLoaded(const char* pszName) const
{
    for (const auto& pProject : m_Projects)
        if (pProject->Def.Name == pszName)
            return true;
    return false;
}

XAudioGroup* XAudioEventSystem::GetGroup(const char* pszPath)
{
    for (auto& pProject : m_Projects)
        for (auto& pGroup : pProject->Groups)
            if (pGroup->GetPath() == pszPath)
                return pGroup.get();
    return nullptr;
}

// A path with a slash must match in full, and the first match is returned. A name without one is
// compared with the part after the last slash of every event, and must be the only match. With
// "a/step" and "b/step" loaded, "step" gives null and *puNamed is 2. *puNamed is not written when
// a full path matches.
const XAudioEventDef* XAudioEventSystem::FindEventDef(const char* pszPath, const Project** ppProject,
                                                      uint32_t* puNamed) const
{
    const std::string_view path(pszPath);
    const bool bBare = path.find('/') == std::string_view::npos;
    const XAudioEventDef* pFound = nullptr;
    uint32_t uNamed = 0;
    for (const auto& pProject : m_Projects)
        for (const XAudioEventDef& event : pProject->Def.Events)
        {
            if (!bBare)
            {
                if (event.Path == path)
                {
                    *ppProject = pProject.get();
                    return &event;
                }
                continue;
            }
            const std::string_view full(event.Path);
            const size_t nSlash = full.rfind('/');
            const std::string_view name = nSlash == std::string_view::npos ? full : full.substr(nSlash + 1);
            if (path.empty() || name != path)
                continue;
            // Every match is counted, so a name two groups share is
            // refused rather than played from whichever comes first.
            if (uNamed++ == 0)
            {
                pFound = &event;
                *ppProject = pProject.get();
            }
        }
    if (puNamed)
        *puNamed = uNamed;
    return uNamed == 1 ? pFound : nullptr;
}

void XAudioEventSystem::ReportUnresolvedName(const char* pszName, uint32_t uNamed)
{
    // Full paths that name nothing stay quiet, as callers expect of an
    // absent sound; a bare name that resolves to nothing is a slip in the
    // data or the code worth a word, once, not every time it is played.
    if (!*pszName || std::strchr(pszName, '/'))
        return;
    {
        // The insertion itself tells whether the name is new. The scope ends before the message is
        // printed, so the mixer does not wait for the log.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_ReportedNames.insert(pszName).second)
            return;
    }
    if (uNamed == 0)
        QorGetWarningStream()->Printf("Audio: no event is named %s; it stays silent\n", pszName);
    else
        QorGetWarningStream()->Printf("Audio: %u events are named %s; it stays silent until one is named by its "
                                      "group\n",
                                      uNamed, pszName);
}

bool XAudioEventSystem::EventExists(const char* pszPath) const
{
    const Project* pProject = nullptr;
    return FindEventDef(pszPath, &pProject) != nullptr;
}

// Finds the definition, makes sure its group is loaded and builds an instance that belongs to the
// system. The first request for a group therefore blocks while its files are read and decoded.
// Null comes back for a null or unresolved name, or when too many instances exist.
XAudioEvent* XAudioEventSystem::NewEvent(const char* pszPath)
{
    if (!pszPath)
        return nullptr;
    const Project* pProject = nullptr;
    uint32_t uNamed = 0;
    const XAudioEventDef* pDef = FindEventDef(pszPath, &pProject, &uNamed);
    if (!pDef)
    {
        ReportUnresolvedName(pszPath, uNamed);
        return nullptr;
    }
    XAudioGroup* pGroup = pProject->Groups[pDef->uGroup].get();
    if (pGroup->GetLoadState() == kAudioGroupUnloaded)
        pGroup->LoadDataAsync();
    // Waits for the decoding, so Start can succeed straight away. Under HoldLoading the loader
    // does not finish, and this wait lasts as long as the hold.
    if (pGroup->GetLoadState() == kAudioGroupLoading && pGroup->m_Loader.joinable())
        pGroup->m_Loader.join();
    auto pEvent = std::unique_ptr<XAudioEvent>(new XAudioEvent());
    pEvent->m_pSystem = this;
    pEvent->m_pDef = pDef;
    pEvent->m_pGroup = pGroup;
    const std::vector<uint32_t>& events = pGroup->Def().Events;
    // Turns the event's index in the project into its place in the group, which is how the sample
    // and layout tables are indexed. If the group lists events 4, 7 and 9, event 7 gets place 1.
    pEvent->m_uEventInGroup = static_cast<uint32_t>(
        std::find(events.begin(), events.end(), static_cast<uint32_t>(pDef - pProject->Def.Events.data())) -
        events.begin());
    pEvent->m_Parameters = pDef->Parameters;
    // Appended after the definition's own parameters, so their indices also fit this list;
    // MixEvent relies on that when it looks up the level parameter in m_Values.
    if (pDef->Sounds.size() > 1 && pEvent->FindParameter("MultiSelect") < 0)
        pEvent->m_Parameters.push_back({"MultiSelect", 0.0f, static_cast<float>(pDef->Sounds.size())});
    for (const XAudioParameterDef& parameter : pEvent->m_Parameters)
        pEvent->m_Values.push_back(parameter.fMin);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Events.size() >= kMaxEventInstances)
    {
        QorGetWarningStream()->Printf("Audio: too many event instances; %s refused\n", pszPath);
        return nullptr;
    }
    m_Events.push_back(std::move(pEvent));
    return m_Events.back().get();
}

XAudioEvent* XAudioEventSystem::GetEvent(const char* pszPath)
{
    return NewEvent(pszPath);
}

// The instance has to be started before the next Update, which removes auto-release instances that
// are not playing.
XAudioEvent* XAudioEventSystem::GetFireAndForgetEvent(const char* pszPath)
{
    XAudioEvent* pEvent = NewEvent(pszPath);
    if (pEvent)
        pEvent->m_bAutoRelease = true;
    return pEvent;
}

void XAudioEventSystem::ReleaseEvent(XAudioEvent* pEvent)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Taken off the playing list before it is destroyed, in the same locked step, because the
    // mixer follows the bare pointers there. An unknown or null pointer changes nothing.
    m_Playing.erase(std::remove(m_Playing.begin(), m_Playing.end(), pEvent), m_Playing.end());
    for (auto it = m_Events.begin(); it != m_Events.end(); ++it)
        if (it->get() == pEvent)
        {
            m_Events.erase(it);
            return;
        }
}

// Covers all instances of the event and returns how many were playing, including those paused or
// already fading out.
uint32_t XAudioEventSystem::StopEvents(const char* pszPath, bool bImmediate)
{
    const Project* pProject = nullptr;
    const XAudioEventDef* pDef = pszPath ? FindEventDef(pszPath, &pProject) : nullptr;
    if (!pDef)
        return 0;
    std::vector<XAudioEvent*> playing;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& pEvent : m_Events)
            if (pEvent->m_bPlaying && pEvent->m_pDef->Path == pDef->Path)
                playing.push_back(pEvent.get());
    }
    // Stop takes the system's lock itself, so the instances are gathered first and stopped after
    // it has been released.
    for (XAudioEvent* pEvent : playing)
        pEvent->Stop(bImmediate);
    return static_cast<uint32_t>(playing.size());
}

uint32_t XAudioEventSystem::CountPlaying(const char* pszPath) const
{
    const Project* pProject = nullptr;
    const XAudioEventDef* pDef = pszPath ? FindEventDef(pszPath, &pProject) : nullptr;
    if (!pDef)
        return 0;
    uint32_t n = 0;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const auto& pEvent : m_Events)
        if (pEvent->m_bPlaying && pEvent->m_pDef->Path == pDef->Path)
            ++n;
    return n;
}

// Searches from the newest instance back, so with several playing the one created last is
// returned.
XAudioEvent* XAudioEventSystem::FindPlaying(const char* pszPath)
{
    const Project* pProject = nullptr;
    const XAudioEventDef* pDef = pszPath ? FindEventDef(pszPath, &pProject) : nullptr;
    if (!pDef)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if ((*it)->m_bPlaying && (*it)->m_pDef->Path == pDef->Path)
            return it->get();
    return nullptr;
}

// The result can be passed to the category calls once -1, for a null or unknown name, has been
// ruled out.
int32_t XAudioEventSystem::FindCategory(const char* pszName)
{
    for (uint32_t i = 0; i < kAudioCategoryCount; ++i)
        if (pszName && std::strcmp(pszName, g_apszAudioCategoryNames[i]) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void XAudioEventSystem::SetCategoryVolume(uint32_t uCategory, float fVolume)
{
    if (uCategory >= kAudioCategoryCount || !std::isfinite(fVolume))
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Takes effect with the next buffer mixed. Values up to 4 amplify, and Mix clamps the final
    // sum.
    m_aCategories[uCategory].fVolume = std::clamp(fVolume, 0.0f, 4.0f);
}

float XAudioEventSystem::GetCategoryVolume(uint32_t uCategory) const
{
    if (uCategory >= kAudioCategoryCount)
        return 0.0f;
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_aCategories[uCategory].fVolume;
}

void XAudioEventSystem::SetCategoryPaused(uint32_t uCategory, bool bPaused)
{
    if (uCategory >= kAudioCategoryCount)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_aCategories[uCategory].bPaused = bPaused;
}

bool XAudioEventSystem::IsCategoryPaused(uint32_t uCategory) const
{
    if (uCategory >= kAudioCategoryCount)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_aCategories[uCategory].bPaused;
}

// Cuts the voices off at once, without the fade of a soft Stop. Instances that are not playing are
// unaffected.
void XAudioEventSystem::StopCategory(uint32_t uCategory)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& pEvent : m_Events)
        if (uCategory == kMasterCategory || pEvent->m_pDef->uCategory == uCategory)
            pEvent->m_bPlaying = false;
}

void XAudioEventSystem::Set3DListener(const float afPosition[3], const float afForward[3], const float afUp[3])
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::memcpy(m_afListenerPosition, afPosition, sizeof m_afListenerPosition);
    std::memcpy(m_afListenerForward, afForward, sizeof m_afListenerForward);
    std::memcpy(m_afListenerUp, afUp, sizeof m_afListenerUp);
}

void XAudioEventSystem::Get3DListener(float afPosition[3], float afForward[3], float afUp[3]) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::memcpy(afPosition, m_afListenerPosition, sizeof m_afListenerPosition);
    std::memcpy(afForward, m_afListenerForward, sizeof m_afListenerForward);
    std::memcpy(afUp, m_afListenerUp, sizeof m_afListenerUp);
}

// The environment number is the preset's place in its own project's list, so presets from two
// projects can share a number. *pReverb is left unchanged when the name is not found.
bool XAudioEventSystem::GetReverbPreset(const char* pszName, XAudioReverb* pReverb) const
{
    for (const auto& pProject : m_Projects)
        for (size_t i = 0; i < pProject->Def.Reverbs.size(); ++i)
            if (pProject->Def.Reverbs[i] == pszName)
            {
                pReverb->nEnvironment = static_cast<int32_t>(i);
                pReverb->Name = pszName;
                return true;
            }
    return false;
}

void XAudioEventSystem::SetReverbAmbient(const XAudioReverb& reverb)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Reverb = reverb;
}

XAudioReverb XAudioEventSystem::GetReverbAmbient() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Reverb;
}

// The first cue with this id decides, and the result behaves as one from GetEvent: the caller
// releases it, and the call may block while the group loads.
XAudioEvent* XAudioEventSystem::PrepareCue(uint32_t uId)
{
    for (const auto& pProject : m_Projects)
        for (const XAudioCueDef& cue : pProject->Def.Cues)
            if (cue.uId == uId)
                return GetEvent(cue.EventPath.c_str());
    return nullptr;
}

// The read function runs on the mixing thread with the system's lock held, so it must not call
// back into the system and should return quickly. Null is returned for a missing function, a rate
// out of range or too many streams.
XAudioStream* XAudioEventSystem::CreateStream(uint32_t uRate, XAudioStreamRead pfnRead, void* pUser)
{
    if (!pfnRead || uRate < kWaveMinRate || uRate > kWaveMaxRate)
        return nullptr;
    auto pStream = std::make_unique<XAudioStream>();
    pStream->m_pfnRead = pfnRead;
    pStream->m_pUser = pUser;
    pStream->m_uStep = (static_cast<uint64_t>(uRate) << 32) / kAudioOutputRate;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Streams.size() >= kMaxStreams)
        return nullptr;
    m_Streams.push_back(std::move(pStream));
    return m_Streams.back().get();
}

// Looks the stream up in the list and does not follow the pointer, so a handle already released is
// ignored.
void XAudioEventSystem::SetStreamMuted(XAudioStream* pStream, bool bMuted)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& p : m_Streams)
        if (p.get() == pStream)
            p->m_bMuted = bMuted;
}

void XAudioEventSystem::ReleaseStream(XAudioStream* pStream)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Streams.begin(); it != m_Streams.end(); ++it)
        if (it->get() == pStream)
        {
            m_Streams.erase(it);
            return;
        }
}

// Has to be called often enough to keep streamed sounds ahead of the mixer, as it refills their
// rings. It may also destroy auto-release instances, after which pointers to them must not be
// used.
void XAudioEventSystem::Update()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // A released instance must not stay among the voices, whatever the
    // mixer has seen of its end yet.
    m_Playing.erase(std::remove_if(m_Playing.begin(), m_Playing.end(),
                                   [](const XAudioEvent* p) { return p->m_bAutoRelease && !p->m_bPlaying; }),
                    m_Playing.end());
    m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                  [](const std::unique_ptr<XAudioEvent>& p) { return p->m_bAutoRelease && !p->m_bPlaying; }),
                   m_Events.end());
    // Unlocked by hand because FillStreamedSounds takes the same mutex.
    lock.unlock();
    FillStreamedSounds();
}

void XAudioEventSystem::FillStreamedSounds()
{
    // Only the game thread starts, releases and frees instances, so those
    // found here stay while they are read for outside the lock.
    std::vector<XAudioEvent*> streamed;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (XAudioEvent* pEvent : m_Playing)
            if (pEvent->m_bPlaying && pEvent->m_pReader)
                streamed.push_back(pEvent);
    }
    for (XAudioEvent* pEvent : streamed)
        pEvent->m_pReader->Fill(m_Lock, *pEvent);
}

void XAudioEventSystem::AddSampleBytes(int64_t nBytes)
{
    // fetch_add returns the old total, hence the second addition. If another thread raises the
    // maximum in between, the failed exchange reloads nMax and the loop tests again, so a higher
    // peak is not overwritten.
    int64_t nNow = m_nSampleBytes.fetch_add(nBytes) + nBytes;
    int64_t nMax = m_nSampleBytesMax.load();
    while (nNow > nMax && !m_nSampleBytesMax.compare_exchange_weak(nMax, nNow))
    {
    }
}

void XAudioEventSystem::GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum) const
{
    auto clip = [](int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, UINT32_MAX)); };
    if (puCurrent)
        *puCurrent = clip(m_nSampleBytes.load());
    if (puMaximum)
        *puMaximum = clip(m_nSampleBytesMax.load());
}

// Holds back the decoding of groups, not the reading of their files. A loader that has passed its
// wait is not stopped.
void XAudioEventSystem::HoldLoading(bool bHold)
{
    {
        std::lock_guard<std::mutex> hold(m_HoldLock);
        m_bHold = bHold;
    }
    m_HoldChanged.notify_all();
}

// ---------------------------------------------------------------- mixing

void XAudioEventSystem::MixEvent(XAudioEvent* pEvent, float* pMix, uint32_t nFrames)
{
    // Runs with the system's lock held and adds into pMix, which Mix has cleared. When the voice
    // ends it just clears m_bPlaying, because Mix is still walking the playing list and removes
    // the entry afterwards.
    const XAudioEventDef& def = *pEvent->m_pDef;
    const Category& master = m_aCategories[kMasterCategory];
    const Category& category = m_aCategories[def.uCategory];
    if (pEvent->m_bPaused || master.bPaused || category.bPaused)
        return;
    pEvent->m_uMixedFrames += nFrames;
    const XWaveSamples& samples = *pEvent->m_pSamples;
    float fGain = def.fVolume * pEvent->m_fVolume * category.fVolume;
    // The master volume already came in as the category volume for an event of the master
    // category, so it is left out here to avoid applying it twice.
    if (def.uCategory != kMasterCategory)
        fGain *= master.fVolume;
    if (def.nLevelParameter >= 0)
    {
        const XAudioParameterDef& level = def.Parameters[static_cast<size_t>(def.nLevelParameter)];
        const float fRange = level.fMax - level.fMin;
        const float fValue = pEvent->m_Values[static_cast<size_t>(def.nLevelParameter)];
        // Maps the parameter's range onto a gain from 0 to 1: in a range of 20 to 60, the value 30
        // gives 0.25. An empty range leaves the gain as it is, which also avoids a division by
        // zero.
        fGain *= fRange > 0.0f ? std::clamp((fValue - level.fMin) / fRange, 0.0f, 1.0f) : 1.0f;
    }
    float fLeft = fGain, fRight = fGain;
    if (def.b3D)
    {
        // Inverse-distance roll-off from the minimum distance, silent beyond
        // the maximum; equal-power panning by the side the sound is on,
        // scaled so that a sound straight ahead keeps its level.
        float afToSound[3];
        for (int i = 0; i < 3; ++i)
            afToSound[i] = pEvent->m_afPosition[i] - m_afListenerPosition[i];
        float fDistance = std::sqrt(Dot(afToSound, afToSound));
        // With a minimum distance of 2, a sound at 8 plays at a quarter of its level. The test for
        // the minimum comes first, so the division is not reached at distance 0 as long as the
        // minimum is not negative.
        float fAttenuation = fDistance <= def.fMinDistance ? 1.0f
                             : fDistance >= def.fMaxDistance ? 0.0f
                                                             : def.fMinDistance / fDistance;
        // Right-handed: right = forward x up.
        const float* f = m_afListenerForward;
        const float* u = m_afListenerUp;
        float afRight[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        float fRightLength = std::sqrt(Dot(afRight, afRight));
        float fPan = 0.0f;
        // A sound at the listener's own position, or a listener whose forward and up are parallel,
        // has no side. The pan then stays in the middle and nothing is divided by zero.
        if (fDistance > 1e-6f && fRightLength > 1e-6f)
            fPan = std::clamp(Dot(afToSound, afRight) / (fDistance * fRightLength), -1.0f, 1.0f);
        // Maps the pan from -1..1 onto 0..π/2. Straight ahead gives π/4, where cosine and sine are
        // 0.7071 and the factor 1.4142 brings both sides back to 1. Fully right gives 0 on the
        // left and 1.4142 on the right.
        float fAngle = (fPan + 1.0f) * 0.78539816f;
        fLeft = fGain * fAttenuation * 1.41421356f * std::cos(fAngle);
        fRight = fGain * fAttenuation * 1.41421356f * std::sin(fAngle);
    }
    XAudioSoundReader* pReader = pEvent->m_pReader.get();
    const uint32_t uSourceFrames = pReader ? pReader->Frames() : samples.GetFrameCount();
    const uint32_t uChannels = samples.uChannels;
    // Source frames per output frame. A file at half the output rate with both pitches at 1 gives
    // 0.5, and doubling either pitch makes it 1.
    const double dStep = samples.uRate / static_cast<double>(kAudioOutputRate) * def.fPitch * pEvent->m_fPitch;
    double dPosition = pEvent->m_dPosition;
    for (uint32_t k = 0; k < nFrames; ++k)
    {
        if (dPosition >= uSourceFrames)
        {
            if (!pEvent->m_bLoop)
            {
                pEvent->m_bPlaying = false;
                break;
            }
            // A large step can overshoot the end, and the remainder is kept so that the loop does
            // not drift. Position 100.5 in a 100-frame sound becomes position 0.5 of the next
            // pass. Counting passes keeps the position in step with the reader's running frame
            // numbers.
            pEvent->m_uPass += static_cast<uint64_t>(dPosition / uSourceFrames);
            dPosition = std::fmod(dPosition, static_cast<double>(uSourceFrames));
        }
        uint32_t i = static_cast<uint32_t>(dPosition);
        float fT = static_cast<float>(dPosition - i);
        // The frame to interpolate towards. After the last one that is the first again in a loop,
        // which avoids a click at the seam, and otherwise the last frame itself.
        uint32_t uNext = i + 1 < uSourceFrames ? i + 1 : (pEvent->m_bLoop ? 0 : i);
        const float* a = nullptr;
        const float* b = nullptr;
        if (pReader)
        {
            // The frames as the whole sound would give them, the next one
            // of a loop's last from the pass after.
            const uint64_t uBase = pEvent->m_uPass * uSourceFrames;
            a = pReader->Frame(uBase + i);
            b = pReader->Frame(i + 1 < uSourceFrames ? uBase + i + 1
                               : pEvent->m_bLoop       ? uBase + uSourceFrames
                                                       : uBase + i);
            // Leaving the loop before the position moves makes the sound resume at this very frame
            // in a later mix. The rest of this buffer gets nothing from the voice.
            if (!a || !b)
            {
                // Not read yet: the sound waits where it is, or ends where
                // its file gave out.
                if (pReader->Failed())
                    pEvent->m_bPlaying = false;
                else
                    pReader->NoteDry();
                break;
            }
        }
        else
        {
            a = &samples.Samples[static_cast<size_t>(i) * uChannels];
            b = &samples.Samples[static_cast<size_t>(uNext) * uChannels];
        }
        // Linear interpolation: between 0.2 and 0.6 at a fraction of 0.25 it gives 0.3. A mono
        // sound uses the same value for both sides.
        float fL = a[0] + (b[0] - a[0]) * fT;
        float fR = uChannels == 2 ? a[1] + (b[1] - a[1]) * fT : fL;
        // A positioned sound is one point in space, so its two channels are averaged before the
        // pan gains place it.
        if (def.b3D && uChannels == 2)
            fL = fR = 0.5f * (fL + fR);
        float fFade = pEvent->m_fFade;
        pMix[2 * k] += fL * fLeft * fFade;
        pMix[2 * k + 1] += fR * fRight * fFade;
        if (pEvent->m_fFadeStep > 0.0f)
        {
            pEvent->m_fFade -= pEvent->m_fFadeStep;
            if (pEvent->m_fFade <= 0.0f)
            {
                pEvent->m_bPlaying = false;
                break;
            }
        }
        dPosition += dStep;
    }
    pEvent->m_dPosition = dPosition;
}

// Builds the buffer in floats from voices and then user streams, and clamps just once at the end,
// so loud parts that cancel each other out are not cut early. The lock is held throughout, so any
// call that needs it waits for the buffer to finish.
void XAudioEventSystem::Mix(int16_t* pOut, uint32_t nFrames)
{
    const uint64_t uStart = ThreadNanoseconds();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_MixBuffer.size() < nFrames * 2)
        m_MixBuffer.resize(nFrames * 2);
    float* pMix = m_MixBuffer.data();
    std::fill(pMix, pMix + nFrames * 2, 0.0f);
    uint32_t uVoices = 0;
    for (XAudioEvent* pEvent : m_Playing)
        if (pEvent->m_bPlaying && pEvent->m_pSamples)
        {
            MixEvent(pEvent, pMix, nFrames);
            ++uVoices;
        }
    // Drops voices that ended in this mix or were stopped before it. The instances themselves stay
    // until they are released or Update removes them.
    m_Playing.erase(std::remove_if(m_Playing.begin(), m_Playing.end(),
                                   [](const XAudioEvent* p) { return !p->m_bPlaying || !p->m_pSamples; }),
                    m_Playing.end());
    const Category& master = m_aCategories[kMasterCategory];
    for (auto& pStream : m_Streams)
    {
        XAudioStream& stream = *pStream;
        uint64_t uTotal = stream.m_uPhase + stream.m_uStep * nFrames;
        // The whole part of the sum is the number of times the phase wraps in the loop below, so
        // exactly the samples it will take are read. A phase of a half plus 5 steps of a half is
        // 3, so three samples are fetched.
        uint32_t nSource = static_cast<uint32_t>(uTotal >> 32);
        if (m_StreamBuffer.size() < nSource)
            m_StreamBuffer.resize(nSource);
        // The length is given in bytes, two per mono sample. Muted and paused streams are read
        // too, so their source keeps moving on in time with the output.
        if (nSource)
            stream.m_pfnRead(stream.m_pUser, m_StreamBuffer.data(), nSource * 2);
        float fGain = stream.m_bMuted || master.bPaused ? 0.0f : master.fVolume / 32768.0f;
        uint32_t uNext = 0;
        for (uint32_t k = 0; k < nFrames; ++k)
        {
            float f = stream.m_nCurrent * fGain;
            pMix[2 * k] += f;
            pMix[2 * k + 1] += f;
            stream.m_uPhase += stream.m_uStep;
            while (stream.m_uPhase >= (uint64_t(1) << 32))
            {
                stream.m_uPhase -= uint64_t(1) << 32;
                stream.m_nCurrent = m_StreamBuffer[uNext++];
            }
        }
    }
    for (uint32_t i = 0; i < nFrames * 2; ++i)
    {
        // The clamp comes before the conversion because a float outside the range of int16_t must
        // not be cast to it; excess level is cut off at the limits.
        float f = std::clamp(pMix[i] * 32767.0f, -32768.0f, 32767.0f);
        pOut[i] = static_cast<int16_t>(std::lrint(f));
    }
    g_uMixFrames += nFrames;
    g_uMixVoiceFrames += static_cast<uint64_t>(uVoices) * nFrames;
    uint32_t uMost = g_uMostVoices.load();
    // Raises the recorded maximum without a lock, as other systems may be mixing at the same time.
    // A failed exchange reloads uMost for the next test.
    while (uVoices > uMost && !g_uMostVoices.compare_exchange_weak(uMost, uVoices))
    {
    }
    g_uMixNanoseconds += ThreadNanoseconds() - uStart;
}

// SDL gives the length in bytes. With two channels of 16-bit samples a frame takes 4 bytes, so
// 4096 bytes ask for 1024 frames.
void XAudioEventSystem::DeviceCallback(void* pUser, uint8_t* pStream, int nLength)
{
    static_cast<XAudioEventSystem*>(pUser)->Mix(reinterpret_cast<int16_t*>(pStream),
                                               static_cast<uint32_t>(nLength) / (2 * kAudioOutputChannels));
}
