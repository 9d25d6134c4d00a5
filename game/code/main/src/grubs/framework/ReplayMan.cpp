/*
 * Records a stretch of play as a snapshot plus the input changes, values and markers that follow
 * it, and plays it back by loading the snapshot and applying the same data in order. Start queues
 * the snapshot and picks the mode; the step calls do nothing until the snapshot has left its
 * queue, and Stop returns to idle. Beside this runs a text log of the whole match by match step,
 * from which it can be viewed again. Segments move between the current, temporary and kept slots;
 * only the kept set goes to file.
 */
#include "grubs/framework/ReplayMan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "grubs/framework/BoundedValueReader.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ReplayMan, Service, XServiceClass, &CLSID_ReplayMan, &g_GameUnit)

ReplayMan* ReplayMan::c_pTheInstance = nullptr;

namespace
{
// Used when neither SetHooks nor SetInputHooks has given other hooks.
ReplayHooks g_DefaultHooks;

constexpr uint32_t kInputGrowth = 256;
constexpr uint32_t kValueGrowth = 2;
constexpr uint32_t kMarkerGrowth = 64;
// The smallest segment record: id, time, an empty snapshot and three counts.
constexpr uint32_t kMinSegmentBytes = 4 + 8 + (2 + 4 * 4 + 4) + 3 * 4;
// Five 32-bit words and one 64-bit field, 5 * 4 + 8 = 28, as WriteSegment lays a marker out.
constexpr uint32_t kMarkerBytes = 28;

bool IsTemporaryId(uint32_t Id)
{
    return Id >= ReplayMan::kFirstTemporary && Id <= ReplayMan::kLastTemporary;
}
} // namespace

int64_t ReplayHooks::GetWallClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// ---------------------------------------------------------------------------
// ReplaySeg

void ReplaySeg::AppendInput(const void* pBytes, uint32_t n)
{
    // The buffer grows to the next multiple of 256: with the tail at 250, 10 more bytes give (260
    // + 255) / 256 * 256 = 512. The new bytes are zero.
    if (m_InpTail + n > m_Inp.size())
        m_Inp.resize((m_InpTail + n + kInputGrowth - 1) / kInputGrowth * kInputGrowth, 0);
    std::memcpy(m_Inp.data() + m_InpTail, pBytes, n);
    m_InpTail += n;
    // During recording the stop position covers the whole buffer, unused bytes included; Close
    // pulls it back to the tail.
    m_InpStop = static_cast<uint32_t>(m_Inp.size());
}

// The cursor is the write position and the limit the highest one reached. The vector grows in
// blocks, so its size is not the number of markers.
HRESULT ReplaySeg::AddMarker(const ReplayMarker& rMarker)
{
    if (m_MarkerCursor >= m_Markers.size())
        m_Markers.resize(m_Markers.size() + kMarkerGrowth, ReplayMarker{});
    m_Markers[m_MarkerCursor++] = rMarker;
    if (m_MarkerLimit < m_MarkerCursor)
        m_MarkerLimit = m_MarkerCursor;
    return S_OK;
}

void ReplaySeg::AddValue(uint32_t Key, uint32_t Value)
{
    if (m_ValueCursor >= m_Values.size())
        m_Values.resize(m_Values.size() + kValueGrowth, ReplayValue{});
    m_Values[m_ValueCursor++] = ReplayValue{Key, Value};
    if (m_ValueLimit < m_ValueCursor)
        m_ValueLimit = m_ValueCursor;
}

// Moves only the positions; the limits set by Close stay and tell playback where the data ends.
void ReplaySeg::Rewind()
{
    m_InpTail = 0;
    m_ValueCursor = 0;
    m_MarkerCursor = 0;
}

// Cuts off what lies past the write positions. Otherwise PlayStep would read the zeroed rest of
// the input buffer as records for channel 0.
void ReplaySeg::Close()
{
    m_InpStop = m_InpTail;
    m_ValueLimit = m_ValueCursor;
    m_MarkerLimit = m_MarkerCursor;
    m_bRecording = false;
}

// Gives the memory back as well, since clear alone keeps a vector's capacity. The snapshot, the id
// and the record time are left as they are.
void ReplaySeg::FreeBuffers()
{
    m_Inp.clear();
    m_Inp.shrink_to_fit();
    m_Values.clear();
    m_Values.shrink_to_fit();
    m_Markers.clear();
    m_Markers.shrink_to_fit();
    m_InpTail = m_InpStop = 0;
    m_ValueCursor = m_ValueLimit = 0;
    m_MarkerCursor = m_MarkerLimit = 0;
    m_MatchStart.clear();
    m_MatchStart.shrink_to_fit();
    m_MatchLog.clear();
    m_MatchLog.shrink_to_fit();
    m_uFirstStep = m_uEndStep = 0;
}

// A segment whose snapshot is still queued counts as in use, though it may hold no bytes yet.
bool ReplaySeg::IsEmpty() const
{
    return !m_Snapshot.IsQueued() && m_Snapshot.GetSnapSize() == 0 && GetInputSize() == 0;
}

// ---------------------------------------------------------------------------
// ReplaySet

ReplaySeg* ReplaySet::Find(uint32_t Id) const
{
    for (const QorPtr<ReplaySeg>& pSeg : m_Segs)
        if (pSeg->m_Id == Id)
            return pSeg.Get();
    return nullptr;
}

// Differs from Find only in reporting a missing id; the result is still null then.
ReplaySeg* ReplaySet::Get(uint32_t Id) const
{
    ReplaySeg* pSeg = Find(Id);
    QOR_CHECK(pSeg, "Seg != 0");
    return pSeg;
}

void ReplaySet::Add(ReplaySeg* pSeg)
{
    if (m_Segs.size() == m_Segs.capacity())
        m_Segs.reserve(m_Segs.size() + 4);
    m_Segs.emplace_back(pSeg);
}

void ReplaySet::Remove(ReplaySeg* pSeg)
{
    for (size_t i = 0; i < m_Segs.size(); ++i)
        if (m_Segs[i].Get() == pSeg)
        {
            // The last segment fills the gap, so removal does not keep the order. The test avoids
            // moving the last one onto itself.
            if (i + 1 != m_Segs.size())
                m_Segs[i] = std::move(m_Segs.back());
            m_Segs.pop_back();
            return;
        }
}

// ---------------------------------------------------------------------------
// ReplayMan

namespace
{
ReplayHooks* g_pInputHooks = nullptr;
ReplayMan::StopObserver g_pfnStopObserver = nullptr;
bool (*g_pfnIsHeld)() = nullptr;
} // namespace

void ReplayMan::SetHoldQuery(bool (*pfnIsHeld)())
{
    g_pfnIsHeld = pfnIsHeld;
}

// Without a query the game counts as not held. While it is held, logging, step counting and the
// reading of logged values pause together, so a step number keeps naming the same step of play.
bool ReplayMan::IsLiveGameHeld()
{
    return g_pfnIsHeld && g_pfnIsHeld();
}

void ReplayMan::SetStopObserver(StopObserver pfnObserver)
{
    g_pfnStopObserver = pfnObserver;
}

// Takes effect for a ReplayMan built later or at a SetHooks(nullptr); an existing one keeps the
// hooks it has. The hooks are not owned here and must outlive their use.
void ReplayMan::SetInputHooks(ReplayHooks* pHooks)
{
    g_pInputHooks = pHooks;
}

ReplayMan::ReplayMan() : m_pHooks(g_pInputHooks ? g_pInputHooks : &g_DefaultHooks)
{
    // A second instance is reported and does not replace the first; the destructor likewise clears
    // the pointer only for the instance it names.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    m_pCurrent = new ReplaySeg;
    m_pTemporary = new ReplaySet;
    m_pKept = new ReplaySet;
}

ReplayMan::~ReplayMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ReplayMan::SetHooks(ReplayHooks* pHooks)
{
    m_pHooks = pHooks ? pHooks : (g_pInputHooks ? g_pInputHooks : &g_DefaultHooks);
}

uint32_t ReplayMan::GetTime() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

// Start only queues the snapshot, so this stays true from Start until the save or load is done,
// and no step is recorded or played meanwhile. It is also true when idle.
bool ReplayMan::IsSuspended() const
{
    return !m_pActive || m_pActive->m_Snapshot.IsQueued();
}

// Answers true once per task time and marks that time as used, so a second call in the same step
// does nothing. Start sets the mark to -1, which no task time equals, so a first step at time 0
// counts.
bool ReplayMan::NextStepTime()
{
    int64_t Time = GetTime();
    if (Time == m_LastStepTime)
        return false;
    m_LastStepTime = Time;
    return true;
}

float ReplayMan::GetSourceValue(uint32_t uChannel) const
{
    return uChannel < m_Source.size() ? m_Source[uChannel] : 0.0f;
}

HRESULT ReplayMan::Start(uint32_t Mode)
{
    // kMode_Limit stands for idle: a recording or playback must be stopped before the next one
    // starts.
    if (!QOR_CHECK(Mode == kMode_Record || Mode == kMode_Playback, "(Mode == kMode_Record) || (Mode == kMode_Playback)") ||
        !QOR_CHECK(m_Mode == kMode_Limit, "m_Mode == kMode_Limit"))
        return E_FAIL;
    if (Mode == kMode_Playback && (!m_pCurrent || m_pCurrent->IsEmpty()))
        return E_FAIL;
    // A viewed match is a replay already: it makes no recordings of its own.
    if (Mode == kMode_Record && m_bViewing)
        return E_FAIL;
    if (!m_pCurrent)
        m_pCurrent = new ReplaySeg;
    QorPtr<ReplaySeg> pSeg = m_pCurrent;
    uint32_t nChannels = m_pHooks->GetChannelCount();
    // Recording and playback both begin with every channel at 0, so a record that refers to
    // another channel finds the same value there in both.
    m_Source.assign(nChannels < kChannelLimit ? nChannels : kChannelLimit, 0.0f);
    HRESULT hr;
    if (Mode == kMode_Playback)
    {
        pSeg->Rewind();
        // The mode and m_pActive are not set yet, so a refused load leaves the manager idle with
        // no binder pushed.
        if (XFAILED(hr = pSeg->m_Snapshot.RequestLoad()))
            return hr;
        m_pHooks->PushBinder();
    }
    else
    {
        int32_t nUser = m_pHooks->GetTurnGuiUser();
        uint16_t Flags = DataSnapshot::kFlag_Full;
        // One flag bit per GUI user, counted up from the first: user 2 gives kFlag_GuiUser0 << 2.
        // A user out of range adds no flag.
        if (nUser >= 0 && static_cast<uint32_t>(nUser) < DataSnapshot::kGuiUserCount)
            Flags |= static_cast<uint16_t>(DataSnapshot::kFlag_GuiUser0 << nUser);
        if (XFAILED(hr = pSeg->m_Snapshot.RequestSave(Flags)))
            return hr;
        pSeg->m_RecordTime = m_pHooks->GetWallClock();
        // Freed only once the save request is accepted: a refused one leaves the buffers of the
        // earlier recording in place.
        pSeg->FreeBuffers();
        pSeg->m_bRecording = true;
        // The snapshot is taken at the end of this step: the recording's
        // input begins with the next match step.
        pSeg->m_uFirstStep = m_uMatchStep;
        m_pHooks->AttachTarget();
    }
    m_pActive = pSeg;
    m_LastStepTime = -1;
    m_Mode = Mode;
    return S_OK;
}

void ReplayMan::Stop()
{
    if (!m_pActive)
        return;
    QOR_CHECK(m_pHooks->HasTurnStats(), "BaseTurnStats::GetInstance()");
    if (m_Mode == kMode_Record)
    {
        // Ends the step in progress, so its changes form a whole step, before Close fixes the
        // length of the input.
        m_pActive->AppendInput(&kStepEnd, 1);
        m_pActive->Close();
        m_pHooks->DetachTarget();
        // The match log to this step goes with the recording, so that it
        // can be viewed once the match is gone.
        if (m_bMatchLog && !m_bMatchLogFull)
        {
            m_pActive->m_MatchStart = m_MatchStart;
            m_pActive->m_MatchLog = m_MatchLog;
            m_pActive->m_uEndStep = m_uMatchStep;
            if (g_pfnStopObserver)
                g_pfnStopObserver(m_uMatchStep);
        }
    }
    else
        m_pHooks->PopBinder();
    // Drops only this reference; the segment lives on through the slot that holds it.
    m_pActive = nullptr;
    m_Mode = kMode_Limit;
}

// Plays one step: records are read up to the step end byte, and each sets one channel in m_Source.
// A channel without a record keeps its last value, also once the input has run out.
void ReplayMan::PlayStep()
{
    // NextStepTime is asked last because it uses the time up: asked while suspended, it could cost
    // the first real step.
    if (m_Mode != kMode_Playback || IsSuspended() || !NextStepTime())
        return;
    ReplaySeg& rSeg = *m_pActive;
    while (rSeg.m_InpTail < rSeg.m_InpStop)
    {
        uint8_t Byte = rSeg.m_Inp[rSeg.m_InpTail++];
        if (Byte == kStepEnd)
            break;
        // The high bit tells the two record forms apart. 0x83 0x05 sets channel 3 to the present
        // value of channel 5; 0x03 is followed by the four bytes of a float for channel 3.
        uint32_t nSize = (Byte & 0x80) ? 1 : 4;
        if (!QOR_CHECK(rSeg.m_InpTail + nSize <= rSeg.m_InpStop, "m_InpTail + Size <= m_InpStop"))
        {
            // A record cut off by the end of the data ends the input for good, so its leftover
            // bytes are not taken for records in the next step.
            rSeg.m_InpTail = rSeg.m_InpStop;
            break;
        }
        float fValue;
        if (Byte & 0x80)
        {
            uint8_t Other = rSeg.m_Inp[rSeg.m_InpTail];
            fValue = GetSourceValue(Other);
        }
        else
            std::memcpy(&fValue, rSeg.m_Inp.data() + rSeg.m_InpTail, 4);
        // Moved on before the channel is checked, so that a skipped record does not throw off the
        // reading of the next one.
        rSeg.m_InpTail += nSize;
        // A channel the device does not have is skipped.
        uint32_t uChannel = Byte & 0x7F;
        if (QOR_CHECK(uChannel < m_Source.size(), "Index < GetDevice()->GetActionCount()"))
            m_Source[uChannel] = fValue;
    }
}

// Writes the mark even for a step without input changes. PlayStep uses up one mark per step, so a
// missing one would pull all later input forward.
void ReplayMan::EndStep()
{
    if (m_Mode != kMode_Record || IsSuspended() || !NextStepTime())
        return;
    m_pActive->AppendInput(&kStepEnd, 1);
}

void ReplayMan::RecordInputChange(uint32_t uChannel, float fValue)
{
    if (m_Mode != kMode_Record || IsSuspended())
        return;
    // A channel of 127 or more could write the step end byte: never written.
    if (!QOR_CHECK(uChannel < kChannelLimit, "Channel < 0x7F") ||
        !QOR_CHECK(uChannel < m_Source.size(), "Index < GetDevice()->GetActionCount()"))
        return;
    if (m_Source[uChannel] == fValue)
        return;
    // The value is remembered even for a channel that is not recorded, but nothing is written to
    // the stream for it.
    m_Source[uChannel] = fValue;
    if (!m_pHooks->IsChannelRecorded(uChannel))
        return;
    // A value that another recorded channel already holds takes two bytes instead of five.
    // Channels that are not recorded are passed over, because playback does not know their values.
    // With channel 0 at 0, channel 3 going back to 0 writes 0x83 0x00.
    for (uint32_t o = 0; o < m_Source.size(); ++o)
        if (o != uChannel && m_Source[o] == fValue && m_pHooks->IsChannelRecorded(o))
        {
            uint8_t aRecord[2] = {static_cast<uint8_t>(uChannel | 0x80), static_cast<uint8_t>(o)};
            m_pActive->AppendInput(aRecord, 2);
            return;
        }
    // The full form: the channel byte with its high bit clear, then the float as it lies in
    // memory.
    uint8_t aRecord[5] = {static_cast<uint8_t>(uChannel)};
    std::memcpy(aRecord + 1, &fValue, 4);
    m_pActive->AppendInput(aRecord, 5);
}

// A value can go two ways, into the segment being recorded and into the match log, each under its
// own conditions.
void ReplayMan::WriteValue(uint32_t Key, uint32_t Value)
{
    if (m_Mode == kMode_Record && !IsSuspended())
        m_pActive->AddValue(Key, Value);
    if (!m_bMatchLog || m_bMatchLogFull || IsLiveGameHeld())
        return;
    // Three numbers of at most 10 digits, " = ", a space and the newline make 35 characters, so
    // the longest line fits.
    char aLine[48];
    const int n = std::snprintf(aLine, sizeof(aLine), "%u = %u %u\n", m_uMatchStep, Key, Value);
    if (n > 0 && static_cast<size_t>(n) < sizeof(aLine))
        AppendToLog(aLine, static_cast<size_t>(n));
}

// Gives back what WriteValue stored. Playback demands the order of writing: a key other than the
// next one answers false and leaves the cursor where it is. A viewed log is searched for the key
// instead, so values of different keys may be read in another order.
bool ReplayMan::ReadValue(uint32_t Key, uint32_t* pValue)
{
    if (m_Mode != kMode_Playback)
    {
        if (!m_bViewing || IsLiveGameHeld())
            return false;
        // The log's values stand in step order: none past the step in play
        // is given, so each comes back in the step it was written in.
        for (size_t i = m_uFirstUnread; i < m_ViewValues.size(); ++i)
        {
            LoggedValue& rValue = m_ViewValues[i];
            if (rValue.uStep > m_uMatchStep)
                return false;
            if (rValue.bRead || rValue.uKey != Key)
                continue;
            rValue.bRead = true;
            if (pValue)
                *pValue = rValue.uValue;
            // Only an unbroken run of read values is skipped. With keys 1 and 2 unread in that
            // order, reading key 2 leaves the index at key 1; reading key 1 then moves it past
            // both.
            while (m_uFirstUnread < m_ViewValues.size() && m_ViewValues[m_uFirstUnread].bRead)
                ++m_uFirstUnread;
            return true;
        }
        return false;
    }
    if (IsSuspended())
        return false;
    ReplaySeg& rSeg = *m_pActive;
    if (rSeg.m_ValueCursor >= rSeg.m_ValueLimit || rSeg.m_Values[rSeg.m_ValueCursor].m_Key != Key)
        return false;
    // A null pValue still uses the value up.
    if (pValue)
        *pValue = rSeg.m_Values[rSeg.m_ValueCursor].m_Value;
    ++rSeg.m_ValueCursor;
    return true;
}

void ReplayMan::AddEvent(uint32_t Kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Markers are written only into a recording: during a playback the
    // cursor stands inside the recorded markers, which must stay as they are.
    if (m_Mode != kMode_Record || !m_pActive)
        return;
    // Kind 5 is kept once per team in a recording: it is dropped when an earlier marker of that
    // kind names a grub of the same team.
    if (Kind == 5)
    {
        int32_t nTeam = m_pHooks->GetGrubTeam(a);
        for (uint32_t i = 0; i < m_pActive->m_MarkerCursor; ++i)
        {
            const ReplayMarker& rMarker = m_pActive->m_Markers[i];
            if (rMarker.m_Kind == 5 && m_pHooks->GetGrubTeam(rMarker.m_A) == nTeam)
                return;
        }
    }
    // Here b lands in m_C, c in m_D and d in m_E, and m_B is 0. Unlike RecordHealthChange and
    // RecordMarker, this also writes while the snapshot is still queued.
    m_pActive->AddMarker(ReplayMarker{Kind, a, 0, b, GetTime(), c, d});
}

void ReplayMan::RecordHealthChange(int32_t nGrub, int32_t nAmount, int32_t x, int32_t y)
{
    if (m_Mode == kMode_Record && !IsSuspended())
        m_pActive->AddMarker(ReplayMarker{6, nGrub, 0, nAmount, GetTime(), x, y});
}

void ReplayMan::RecordMarker(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // Only the low 8 bits of c are kept: 300 is stored as 44.
    if (m_Mode == kMode_Record && !IsSuspended())
        m_pActive->AddMarker(ReplayMarker{7, a, b, static_cast<uint8_t>(c), GetTime(), d, e});
}

const ReplayMarker* ReplayMan::FindMarker(uint32_t Kind, uint32_t n) const
{
    if (!QOR_CHECK(m_Mode == kMode_Playback, "m_Mode == kMode_Playback") || !m_pActive)
        return nullptr;
    // n goes down only on a marker of the right kind, so n = 0 gives the first and n = 2 the
    // third. The result points into the segment's vector and lasts only until that vector changes.
    for (uint32_t i = 0; i < m_pActive->GetMarkerCount(); ++i)
        if (m_pActive->m_Markers[i].m_Kind == Kind && n-- == 0)
            return &m_pActive->m_Markers[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// The match log

void ReplayMan::BeginMatchLog(std::vector<uint8_t> start)
{
    // An earlier log ends even when this call then refuses to start a new one, and the step count
    // goes back to 0.
    EndMatchLog();
    if (m_bViewing || start.empty() || start.size() > kMaxMatchStartBytes)
        return;
    m_MatchStart = std::move(start);
    m_bMatchLog = true;
}

void ReplayMan::EndMatchLog()
{
    m_bMatchLog = false;
    m_bMatchLogFull = false;
    m_uMatchStep = 0;
    m_MatchStart.clear();
    m_MatchLog.clear();
}

// Writes one line of step, peep, channel and value. TakeLoggedValues tells the lines of WriteValue
// from these by their " = ".
void ReplayMan::LogInput(uint32_t uPeep, const char* pszChannel, float fValue)
{
    if (!m_bMatchLog || m_bMatchLogFull || !pszChannel || !*pszChannel || std::isnan(fValue) || IsLiveGameHeld())
        return;
    // The input feed takes values within its bound; a channel's value past
    // it (none of the game's channels reach it) is logged at the bound.
    constexpr float kBound = 10000.0f;
    if (fValue > kBound)
        fValue = kBound;
    else if (fValue < -kBound)
        fValue = -kBound;
    // Nine significant digits read back as the same float.
    char aLine[160];
    const int n = std::snprintf(aLine, sizeof(aLine), "%u %u %s %.9g\n", m_uMatchStep, uPeep, pszChannel,
                                static_cast<double>(fValue));
    // A line that does not fit is left out whole: a cut one would lose its newline and run into
    // the next.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(aLine))
        return;
    AppendToLog(aLine, static_cast<size_t>(n));
}

bool ReplayMan::AppendToLog(const char* pszLine, size_t n)
{
    // The whole line is measured before anything is added, so the log never ends in half a line; a
    // log of exactly kMaxMatchLogBytes still fits.
    if (m_MatchLog.size() + n > kMaxMatchLogBytes)
    {
        // A log cut short would view a different match: recordings from
        // here on are not viewable.
        m_bMatchLogFull = true;
        return false;
    }
    m_MatchLog.append(pszLine, n);
    return true;
}

// Splits a log in two: value lines go to m_ViewValues for ReadValue, the others are returned
// unchanged and in order. A value line that does not parse ends up in neither.
std::string ReplayMan::TakeLoggedValues(const std::string& matchLog)
{
    m_ViewValues.clear();
    m_uFirstUnread = 0;
    std::string input;
    input.reserve(matchLog.size());
    size_t uAt = 0;
    while (uAt < matchLog.size())
    {
        size_t uEnd = matchLog.find('\n', uAt);
        // The newline stays with its line; a last line without one runs to the end of the text.
        uEnd = uEnd == std::string::npos ? matchLog.size() : uEnd + 1;
        const std::string line = matchLog.substr(uAt, uEnd - uAt);
        uAt = uEnd;
        const size_t uMark = line.find(" = ");
        if (uMark == std::string::npos)
        {
            input += line;
            continue;
        }
        // "<step> = <key> <value>": three unsigned 32-bit numbers, nothing
        // else (the file the log came from may be damaged).
        const auto readWord = [](const char* p, uint32_t* pWord) -> const char* {
            // strtoull would skip blanks and accept a sign, so the first character must be a
            // digit. On overflow it returns its largest value, which the range test refuses.
            if (*p < '0' || *p > '9')
                return nullptr;
            char* pEnd = nullptr;
            const unsigned long long uWord = std::strtoull(p, &pEnd, 10);
            if (uWord > 0xFFFFFFFFull)
                return nullptr;
            *pWord = static_cast<uint32_t>(uWord);
            return pEnd;
        };
        uint32_t aWords[3] = {};
        const char* const pLine = line.c_str();
        const char* p = readWord(pLine, &aWords[0]);
        // The first number must end exactly at the mark: "12 = 7 300" gives 12, 7 and 300, while
        // "12x = 7 300" is refused. Once p is null it stays null through the remaining steps.
        p = p == pLine + uMark ? readWord(p + 3, &aWords[1]) : nullptr;
        p = p && *p == ' ' ? readWord(p + 1, &aWords[2]) : nullptr;
        if (!p || (*p != '\0' && std::strcmp(p, "\n") != 0))
            continue;
        // Values out of step order would never be reached: dropped.
        if (!m_ViewValues.empty() && aWords[0] < m_ViewValues.back().uStep)
            continue;
        m_ViewValues.push_back(LoggedValue{aWords[0], aWords[1], aWords[2], false});
    }
    return input;
}

void ReplayMan::EndMatchStep()
{
    if ((!m_bMatchLog && !m_bViewing) || IsLiveGameHeld())
        return;
    ++m_uMatchStep;
    // Compared after counting: an end step of 3 calls back at the end of the third step after
    // BeginView.
    if (m_bViewing && m_pfnViewEnd && m_uMatchStep == m_uViewEnd)
        m_pfnViewEnd();
}

// Call this after SetViewing(true), which clears the callback. TakeLoggedValues has to follow
// SetViewing as well, or the values it stored would be cleared.
void ReplayMan::BeginView(uint32_t uEndStep, void (*pfnAtEnd)())
{
    m_uMatchStep = 0;
    m_uViewEnd = uEndStep;
    m_pfnViewEnd = pfnAtEnd;
}

// Switching either way also ends the match log, so no values, step count or callback carry over.
void ReplayMan::SetViewing(bool bViewing)
{
    m_bViewing = bViewing;
    m_pfnViewEnd = nullptr;
    m_ViewValues.clear();
    m_uFirstUnread = 0;
    EndMatchLog();
}

// ---------------------------------------------------------------------------
// Slots

bool ReplayMan::GetReplayTime(uint32_t Id, int64_t* pTime) const
{
    // The current slot always has a segment: it is empty until something
    // is recorded into it.
    const ReplaySeg* pSeg = Id == 0 ? m_pCurrent.Get() : IsTemporaryId(Id) ? m_pTemporary->Find(Id) : m_pKept->Find(Id);
    if (!pSeg || (Id == 0 && pSeg->IsEmpty()))
        return false;
    if (pTime)
        *pTime = pSeg->m_RecordTime;
    return true;
}

bool ReplayMan::HasTemporaryReplay(uint32_t Id) const
{
    return m_pTemporary->Find(Id) != nullptr;
}

bool ReplayMan::HasKeptReplay(uint32_t Id) const
{
    return m_pKept->Find(Id) != nullptr;
}

// Answers 0, the id of the current slot, when every kept id is taken.
uint32_t ReplayMan::FindFreePermanentSlot() const
{
    for (uint32_t Id = kFirstKept; Id <= kLastKept; ++Id)
        if (!m_pKept->Find(Id))
            return Id;
    return 0;
}

uint32_t ReplayMan::ChooseTemporarySlot() const
{
    // A free id is taken first. Past this loop every temporary id has a segment, so the Find calls
    // below do not return null.
    for (uint32_t Id = kFirstTemporary; Id <= kLastTemporary; ++Id)
        if (!m_pTemporary->Find(Id))
            return Id;
    uint32_t Best = kFirstTemporary;
    int64_t BestTime = m_pTemporary->Find(Best)->m_RecordTime;
    for (uint32_t Id = kFirstTemporary + 1; Id <= kLastTemporary; ++Id)
    {
        int64_t Time = m_pTemporary->Find(Id)->m_RecordTime;
        if (Time > BestTime)
        {
            Best = Id;
            BestTime = Time;
        }
    }
    return Best;
}

void ReplayMan::DeleteReplay(uint32_t Id)
{
    if (Id == 0)
    {
        m_pCurrent->FreeBuffers();
        return;
    }
    ReplaySet& rSet = IsTemporaryId(Id) ? *m_pTemporary : *m_pKept;
    if (ReplaySeg* pSeg = rSet.Find(Id))
        rSet.Remove(pSeg);
}

// Works only while neither recording nor playing. 0, the id of the current slot, says that nothing
// was moved.
uint32_t ReplayMan::KeepCurrentAsTemporary()
{
    // A view changes no slot: it records nothing, so nothing moves on.
    if (m_Mode != kMode_Limit || m_bViewing || !m_pCurrent || m_pCurrent->IsEmpty())
        return 0;
    const uint32_t Slot = ChooseTemporarySlot();
    return XSUCCEEDED(MoveReplay(0, Slot)) ? Slot : 0;
}

HRESULT ReplayMan::MoveReplay(uint32_t From, uint32_t To)
{
    QorPtr<ReplaySeg> pSeg;
    if (From == 0)
    {
        // An empty segment takes the place of the one moved away, so the current slot still has
        // one.
        pSeg = m_pCurrent;
        m_pCurrent = new ReplaySeg;
    }
    else
    {
        ReplaySet& rFrom = IsTemporaryId(From) ? *m_pTemporary : *m_pKept;
        pSeg = rFrom.Find(From);
        if (!pSeg)
            return E_FAIL;
        // pSeg keeps the segment alive while it belongs to no set.
        rFrom.Remove(pSeg.Get());
    }
    pSeg->m_Id = To;
    if (To == 0)
    {
        m_pCurrent = pSeg;
        return S_OK;
    }
    // A segment that held the id is replaced, so no two segments of a set
    // ever share one (the slot choice names a held slot when all are full).
    ReplaySet& rTo = IsTemporaryId(To) ? *m_pTemporary : *m_pKept;
    // The source was taken out of its set above, so a move onto its own id finds nothing to
    // replace and puts the segment back.
    if (ReplaySeg* pOld = rTo.Find(To))
        rTo.Remove(pOld);
    rTo.Add(pSeg.Get());
    return S_OK;
}

// ---------------------------------------------------------------------------
// Files

namespace
{
// Writes one record in the order in which ReadSegment reads it, so the two must change together.
// After the first failure hr holds back every later write.
HRESULT WriteSegment(StreamWriter& w, const ReplaySeg& rSeg)
{
    uint32_t Id = rSeg.m_Id;
    int64_t Time = rSeg.m_RecordTime;
    uint32_t n = rSeg.GetInputSize(), m = rSeg.GetValueCount(), k = rSeg.GetMarkerCount();
    HRESULT hr = w.SaveEndian32(&Id);
    if (XSUCCEEDED(hr))
        hr = w.WriteValue(&Time, 8);
    if (XSUCCEEDED(hr))
        hr = rSeg.m_Snapshot.Write(w);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&n);
    if (XSUCCEEDED(hr) && n)
        hr = w.WriteBytes(rSeg.m_Inp.data(), n);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&m);
    for (uint32_t i = 0; XSUCCEEDED(hr) && i < m; ++i)
    {
        ReplayValue v = rSeg.m_Values[i];
        hr = w.SaveEndian32(&v.m_Key);
        if (XSUCCEEDED(hr))
            hr = w.SaveEndian32(&v.m_Value);
    }
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&k);
    for (uint32_t i = 0; XSUCCEEDED(hr) && i < k; ++i)
    {
        ReplayMarker r = rSeg.m_Markers[i];
        uint32_t aWords[5] = {r.m_Kind, static_cast<uint32_t>(r.m_A), static_cast<uint32_t>(r.m_B), static_cast<uint32_t>(r.m_C), r.m_Time};
        for (uint32_t& rWord : aWords)
            if (XSUCCEEDED(hr))
                hr = w.SaveEndian32(&rWord);
        // d and e as one 64-bit field, d in its low half.
        uint64_t DE = static_cast<uint32_t>(r.m_D) | static_cast<uint64_t>(static_cast<uint32_t>(r.m_E)) << 32;
        if (XSUCCEEDED(hr))
            hr = w.WriteValue(&DE, 8);
    }
    // The match to view it by.
    uint32_t uStart = static_cast<uint32_t>(rSeg.m_MatchStart.size());
    uint32_t uLog = static_cast<uint32_t>(rSeg.m_MatchLog.size());
    uint32_t uFirst = rSeg.m_uFirstStep, uEnd = rSeg.m_uEndStep;
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&uStart);
    if (XSUCCEEDED(hr) && uStart)
        hr = w.WriteBytes(rSeg.m_MatchStart.data(), uStart);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&uLog);
    if (XSUCCEEDED(hr) && uLog)
        hr = w.WriteBytes(rSeg.m_MatchLog.data(), uLog);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&uFirst);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&uEnd);
    return hr;
}

// Reads one segment record; null (the reader failed) when it does not read
// whole or its snapshot is refused.
QorPtr<ReplaySeg> ReadSegment(BoundedValueReader& in, uint32_t Version)
{
    QorPtr<ReplaySeg> pSeg = new ReplaySeg;
    ReplaySeg& rSeg = *pSeg;
    uint64_t Time = 0;
    in.U32(rSeg.m_Id);
    in.U64(Time);
    rSeg.m_RecordTime = static_cast<int64_t>(Time);
    if (in.Ok() && XFAILED(rSeg.m_Snapshot.Read(in)))
        in.Fail();
    uint32_t n = 0, m = 0, k = 0;
    // Each count is put to CanHold before the resize it leads to, so a count that is refused
    // allocates nothing.
    if (in.U32(n) && !in.CanHold(n, 1))
        in.Fail();
    if (in.Ok())
        rSeg.m_Inp.resize(n);
    // Reached after a failure too, when n may not be 0 though the buffer is empty; this relies on
    // the reader copying nothing once it has failed.
    in.Bytes(rSeg.m_Inp.data(), n);
    if (in.U32(m) && !in.CanHold(m, sizeof(ReplayValue)))
        in.Fail();
    if (in.Ok())
        rSeg.m_Values.resize(m);
    for (uint32_t i = 0; in.Ok() && i < m; ++i)
    {
        in.U32(rSeg.m_Values[i].m_Key);
        in.U32(rSeg.m_Values[i].m_Value);
    }
    if (in.U32(k) && !in.CanHold(k, kMarkerBytes))
        in.Fail();
    if (in.Ok())
        rSeg.m_Markers.resize(k);
    for (uint32_t i = 0; in.Ok() && i < k; ++i)
    {
        ReplayMarker& r = rSeg.m_Markers[i];
        uint32_t aWords[5] = {};
        for (uint32_t& rWord : aWords)
            in.U32(rWord);
        uint64_t DE = 0;
        in.U64(DE);
        // Going through uint32_t brings negative numbers back: a low half of 0xFFFFFFFF gives m_D
        // = -1, whatever the high half holds for m_E.
        r = ReplayMarker{aWords[0], static_cast<int32_t>(aWords[1]), static_cast<int32_t>(aWords[2]), static_cast<int32_t>(aWords[3]), aWords[4],
                         static_cast<int32_t>(static_cast<uint32_t>(DE)), static_cast<int32_t>(static_cast<uint32_t>(DE >> 32))};
    }
    // A record of kOldFileVersion ends after its markers; its segment keeps an empty match start
    // and log.
    if (Version >= ReplayMan::kFileVersion)
    {
        uint32_t uStart = 0, uLog = 0;
        if (in.U32(uStart) && (uStart > ReplayMan::kMaxMatchStartBytes || !in.CanHold(uStart, 1)))
            in.Fail();
        if (in.Ok())
            rSeg.m_MatchStart.resize(uStart);
        in.Bytes(rSeg.m_MatchStart.data(), uStart);
        if (in.U32(uLog) && (uLog > ReplayMan::kMaxMatchLogBytes || !in.CanHold(uLog, 1)))
            in.Fail();
        if (in.Ok())
            rSeg.m_MatchLog.resize(uLog);
        in.Bytes(rSeg.m_MatchLog.data(), uLog);
        in.U32(rSeg.m_uFirstStep);
        in.U32(rSeg.m_uEndStep);
        // A recording starts before it stops: steps the other way round
        // would view nothing of it.
        if (in.Ok() && rSeg.m_uFirstStep > rSeg.m_uEndStep)
            in.Fail();
    }
    if (!in.Ok())
        return nullptr;
    // Read segments are closed: every position stands at the end.
    rSeg.m_InpTail = rSeg.m_InpStop = n;
    rSeg.m_ValueCursor = rSeg.m_ValueLimit = m;
    rSeg.m_MarkerCursor = rSeg.m_MarkerLimit = k;
    return pSeg;
}

HRESULT SaveKept(StreamWriter& w, const ReplaySet& rKept)
{
    uint32_t Version = ReplayMan::kFileVersion, nCount = rKept.GetCount();
    HRESULT hr = w.SaveEndian32(&Version);
    if (XSUCCEEDED(hr))
        hr = w.SaveEndian32(&nCount);
    for (uint32_t i = 0; XSUCCEEDED(hr) && i < nCount; ++i)
        hr = WriteSegment(w, *rKept.GetAt(i));
    return hr;
}

HRESULT LoadKept(StreamReader& r, ReplaySet& rLoaded)
{
    BoundedValueReader in(r);
    uint32_t Version = 0, nCount = 0;
    if (in.U32(Version) && Version != ReplayMan::kFileVersion && Version != ReplayMan::kOldFileVersion)
        return E_FAIL;
    // kMinSegmentBytes comes to 46, so a count of 1000 stands for at least 46000 bytes. It leaves
    // out the match fields, which old files do not have.
    if (in.U32(nCount) && !in.CanHold(nCount, kMinSegmentBytes))
        return E_FAIL;
    // A record that is refused leaves the reader failed, which ends the loop and the load. rLoaded
    // may then hold the records before it, so the caller must discard it.
    for (uint32_t i = 0; in.Ok() && i < nCount; ++i)
        if (QorPtr<ReplaySeg> pSeg = ReadSegment(in, Version))
            rLoaded.Add(pSeg.Get());
    return in.Ok() ? S_OK : E_FAIL;
}
} // namespace

HRESULT ReplayMan::SaveKeptReplays(IXStream* pStream)
{
    StreamWriter writer;
    HRESULT hr = writer.Attach(false, pStream);
    if (XSUCCEEDED(hr))
        hr = SaveKept(writer, *m_pKept);
    writer.Close();
    return hr;
}

HRESULT ReplayMan::LoadKeptReplays(IXStream* pStream)
{
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    // A failed Attach is passed on instead of returned at once, so that the reader is closed in
    // either case.
    return ReplaceKept(reader, hr);
}

HRESULT ReplayMan::LoadReplayFile()
{
    // The game writes this file itself, so it is missing until the first
    // replay is kept: the open is quiet, and the failure only means an empty
    // kept set stays as it is.
    IXStream* pStream = nullptr;
    HRESULT hr = QorGetDefaultStorage()->OpenStream(kFileName, kStreamOpenRead | kStreamOpenQuiet, &pStream);
    StreamReader reader;
    if (XSUCCEEDED(hr))
    {
        hr = reader.Attach(pStream);
        // Gives back the reference from OpenStream. The reader uses the stream until ReplaceKept
        // closes it, so it relies on Attach holding its own.
        pStream->Release();
    }
    return ReplaceKept(reader, hr);
}

HRESULT ReplayMan::ReplaceKept(StreamReader& rReader, HRESULT hr)
{
    // The file is read into a set of its own and swapped in only when all of it was read, so a
    // missing or damaged one leaves the kept replays as they were. After the swap the old set goes
    // with pLoaded.
    QorPtr<ReplaySet> pLoaded = new ReplaySet;
    if (XSUCCEEDED(hr))
        hr = LoadKept(rReader, *pLoaded);
    rReader.Close();
    if (XSUCCEEDED(hr))
        m_pKept->Swap(*pLoaded);
    return hr;
}

HRESULT ReplayMan::SaveReplayFile()
{
    StreamWriter writer;
    HRESULT hr = writer.Open(kFileName, false);
    if (XSUCCEEDED(hr))
        hr = SaveKept(writer, *m_pKept);
    // Close puts the file in place only when every write succeeded.
    HRESULT hrClose = writer.Close();
    // The first failure is the one returned; the result of Close counts only when the writes
    // succeeded.
    return XSUCCEEDED(hr) ? hrClose : hr;
}
