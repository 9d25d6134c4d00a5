/*
 * Records pieces of game state and checks them against recordings of earlier runs. The setters
 * only fill the configuration; Startup launches the audit process, claims the first view of each
 * channel and exchanges the stream headers, from which g_ActiveChannels results. Record calls
 * consult that table through IsOn. Compare and Load share Begin, which handles the record heads,
 * and CompareAndSave, which handles the payload, while Message only writes. A mismatch goes
 * through Break to the hook. Configure before Init, record after it, and call Shutdown last.
 */
#include "grubs/framework/Audit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/framework/GameUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorCallStack.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

namespace Audit
{
const char c_aMagic[kMagicBytes] = {'c', 'r', 'u', 'c', 'i', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0};
// Holds 1 while records flow on that channel of that stream. Startup derives it; ReadChannel and
// WriteChannel clear an entry when they fail, so later records pass over the channel instead of
// failing on it again.
uint8_t g_ActiveChannels[kFile_Count][kChannelCount] = {};
// Set by DefaultBreak and by ReadChannel when a recording runs out. Shutdown leaves it as it is,
// so the end can still be seen after the audit has closed; Startup and ResetForTests clear it.
bool g_bEnded = false;

namespace
{
std::string g_Names[kFile_Count];
// The channels asked for, kept across Shutdown. A request alone does not make a channel active: a
// recording must also contain it.
uint8_t g_Requested[kFile_Count][kChannelCount] = {};
// For the save stream this flag, like g_Stack, is the caller's choice. For load and twin Startup
// takes it from the recording's header, since that says how its records are laid out.
uint8_t g_Text[kFile_Count] = {};
uint8_t g_Stack[kFile_Count] = {};
bool g_Init = false;
bool g_bActive = false;

const char* const c_apszStreams[kFile_Count] = {"load", "twin", "save"};

void DefaultBreak(const Divergence& rWhat, const CallStack&)
{
    XEventLogStream* pLog = QorGetUnitLogStream(&g_GameUnit, XUnitContext::kError);
    if (rWhat.m_bData)
        pLog->Printf("Audit : *** DIVERGENCE *** : channel %u differs from the %s stream in the chunk at byte %u\n", rWhat.m_Channel,
                     c_apszStreams[rWhat.m_Stream], rWhat.m_ChunkOffset);
    else
        pLog->Printf("Audit : *** DIVERGENCE *** : channel %u of the %s stream holds a record of kind %u where %u was expected\n",
                     rWhat.m_Channel, c_apszStreams[rWhat.m_Stream], rWhat.m_Found, rWhat.m_Expected);
    // No debugger takes over here: the audit ends, and the game with it.
    Shutdown();
    g_bEnded = true;
}
BreakHook g_pfnBreak = DefaultBreak;

bool IsOn(uint32_t uStream, uint32_t uChannel)
{
    return g_ActiveChannels[uStream][uChannel] != 0;
}

// The added 1 accounts for Capture's own frame. Entries past the frame count are set to zero
// because WriteHeader stores the whole struct, whatever the count.
void Capture(CallStack* pStack, uint32_t nSkip)
{
    uintptr_t aFrames[kMaxCallStackFrames];
    pStack->m_nFrames = QorCaptureCallStack(aFrames, nSkip + 1);
    for (uint32_t i = 0; i < kMaxCallStackFrames; ++i)
        pStack->m_aFrames[i] = i < pStack->m_nFrames ? static_cast<uint32_t>(aFrames[i]) : 0;
}

void Break(const CallStack& rSave, const Divergence& rWhat)
{
    CallStack local = rSave;
    // No frames means that Begin took no stack, as happens when the save channel is off. One is
    // taken here so that the hook still gets a stack.
    if (local.m_nFrames == 0)
        Capture(&local, 2);
    g_pfnBreak(rWhat, local);
}

bool CheckChannel(uint32_t uChannel)
{
    return QOR_CHECK(uChannel < kChannelCount, "Channel < 4");
}

// A null name becomes the empty name, which Startup treats as no stream. Channels requested
// earlier stay requested.
void SetName(uint32_t uStream, const char* pszName)
{
    g_Names[uStream] = pszName ? pszName : "";
    g_Requested[uStream][0] = g_Requested[uStream][2] = 1;
}

// Returns the channel as given, even when the check refuses it and nothing is requested.
uint32_t Request(uint32_t uStream, uint32_t uChannel)
{
    if (CheckChannel(uChannel))
        g_Requested[uStream][uChannel] = 1;
    return uChannel;
}

// The heads of the load and twin records of a call: the kinds found
// (uKind when the stream's channel is not active).
HRESULT ReadHeads(uint32_t uChannel, uint32_t uKind, uint32_t aFound[2])
{
    char aNote[kMaxNote + 1];
    CallStack stack;
    for (uint32_t s = kStream_Load; s <= kStream_Twin; ++s)
    {
        // A stream that is not active keeps the expected kind, so Begin's mismatch test passes
        // over it.
        aFound[s] = uKind;
        if (IsOn(s, uChannel))
        {
            HRESULT hr = ReadHeader(s, uChannel, &aFound[s], aNote, &stack);
            if (XFAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Compares the data with a stream's channel, chunk by chunk; false (after
// the break) at the first chunk that differs.
HRESULT CompareWith(uint32_t uStream, uint32_t uChannel, const uint8_t* pData, uint32_t nOffset, uint32_t nChunk, const CallStack& rSave,
                    bool* pbDiffers)
{
    uint8_t aBuffer[kChunkBytes];
    HRESULT hr = ReadChannel(uChannel, uStream, aBuffer, nChunk);
    if (XFAILED(hr))
        return hr;
    if (std::memcmp(aBuffer, pData + nOffset, nChunk) != 0)
    {
        *pbDiffers = true;
        // The position is that of the chunk, not of the byte: a difference at byte 5000 is
        // reported at 4096.
        Break(rSave, Divergence{uChannel, uStream, 0, 0, true, nOffset});
    }
    return S_OK;
}

// Compares the data chunk by chunk with each active stream from uFirst to
// the twin stream (a chunk that differs in one is not read from the next;
// the first difference ends the comparison), then writes it to the save
// stream.
HRESULT CompareAndSave(uint32_t uChannel, uint32_t uFirst, const void* pData, uint32_t nSize, const CallStack& rSave)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    bool bDiffers = false;
    HRESULT hr;
    for (uint32_t nOffset = 0; nOffset < nSize && !bDiffers; nOffset += kChunkBytes)
    {
        // The last chunk may be short: 10000 bytes are compared as 4096, 4096 and 1808 bytes, at
        // offsets 0, 4096 and 8192.
        uint32_t nChunk = nSize - nOffset < kChunkBytes ? nSize - nOffset : kChunkBytes;
        for (uint32_t s = uFirst; s <= kStream_Twin && !bDiffers; ++s)
            if (IsOn(s, uChannel) && XFAILED(hr = CompareWith(s, uChannel, p, nOffset, nChunk, rSave, &bDiffers)))
                return hr;
    }
    // After a difference the default hook has shut the audit down, which turned the save channel
    // off, so nothing is written here. With a hook that returns and leaves the audit running, this
    // run's own data is still saved in full.
    if (IsOn(kStream_Save, uChannel) && XFAILED(hr = WriteChannel(uChannel, pData, nSize)))
        return hr;
    return S_OK;
}

// The common head of Compare and Load: the heads read and written, and a
// kind mismatch broken. *pbStop: the call ends with S_OK.
HRESULT Begin(uint32_t uChannel, uint32_t uKind, const char* pszNote, CallStack* pSave, bool* pbStop)
{
    *pbStop = false;
    uint32_t aFound[2];
    HRESULT hr = ReadHeads(uChannel, uKind, aFound);
    if (XFAILED(hr))
        return hr;
    // Marks the stack as not captured; Break tests for this 0.
    pSave->m_nFrames = 0;
    if (IsOn(kStream_Save, uChannel))
    {
        Capture(pSave, 2);
        if (XFAILED(hr = WriteHeader(uChannel, uKind, pszNote, pSave)))
            return hr;
    }
    for (uint32_t s = kStream_Load; s <= kStream_Twin; ++s)
        if (aFound[s] != uKind)
        {
            // The payload of another kind has another shape, so the call stops here rather than
            // read it as its own. The divergence is reported through the hook, not through the
            // result.
            Break(*pSave, Divergence{uChannel, s, uKind, aFound[s], false, 0});
            *pbStop = true;
            return S_OK;
        }
    return S_OK;
}
} // namespace

void SetLoadName(const char* pszName)
{
    SetName(kStream_Load, pszName);
}
void SetTwinName(const char* pszName)
{
    SetName(kStream_Twin, pszName);
}
void SetSaveName(const char* pszName)
{
    SetName(kStream_Save, pszName);
}
uint32_t EnableLoadChannel(uint32_t uChannel)
{
    return Request(kStream_Load, uChannel);
}
uint32_t EnableTwinChannel(uint32_t uChannel)
{
    return Request(kStream_Twin, uChannel);
}
uint32_t EnableSaveChannel(uint32_t uChannel)
{
    return Request(kStream_Save, uChannel);
}
void EnableText()
{
    g_Text[kStream_Save] = 1;
}
void EnableStack()
{
    g_Stack[kStream_Save] = 1;
}
bool IsActive()
{
    return g_bActive;
}
bool IsEnded()
{
    return g_bEnded;
}
void SetBreakHook(BreakHook pfnHook)
{
    g_pfnBreak = pfnHook ? pfnHook : DefaultBreak;
}

// A Startup that fails midway can leave shared memory, the semaphore or the audit process behind,
// and Shutdown releases them. The caller gets Startup's error, not Shutdown's result.
HRESULT Init()
{
    HRESULT hr = Startup();
    if (XFAILED(hr))
        Shutdown();
    return hr;
}

// The order matters: Launch maps the views, the claims take them, and only then can the headers
// travel through channel 0. An early return leaves everything opened so far in place, so a caller
// that bypasses Init must call Shutdown itself.
HRESULT Startup()
{
    QOR_CHECK(!g_Init, "!g_Init");
    g_Init = true;
    std::string& rLoad = g_Names[kStream_Load];
    std::string& rTwin = g_Names[kStream_Twin];
    std::string& rSave = g_Names[kStream_Save];
    // A save name equal to a recording's is dropped, or the run would write to the file it reads;
    // a twin equal to the load stream is dropped as well. The names are compared as given, before
    // roots resolve, and stay cleared for the next Startup.
    if (!rSave.empty() && (rSave == rLoad || rSave == rTwin))
        rSave.clear();
    if (!rTwin.empty() && rTwin == rLoad)
        rTwin.clear();
    HRESULT hr = Launch(rLoad.c_str(), rTwin.c_str(), rSave.c_str());
    if (XFAILED(hr))
        return hr;
    std::memset(g_ReadViews, 0, sizeof(g_ReadViews));
    std::memset(g_SaveViews, 0, sizeof(g_SaveViews));
    g_NextAddr = 0;
    for (uint32_t c = 0; c < kChannelCount; ++c)
    {
        // The first blocks of channels 0 to 3 lie 0, 1, 2 and 3 views into each file. Later save
        // blocks are handed out from g_NextAddr, which therefore starts at 4 views.
        uint32_t Addr = c * kViewBytes;
        for (uint32_t f = kFile_Load; f <= kFile_Twin; ++f)
        {
            if (g_Names[f].empty())
                continue;
            View*& rpCurrent = g_ReadViews[f][c][0];
            if (!(rpCurrent = ClaimReadView(f, Addr)))
                return E_FAIL;
            if (XFAILED(hr = rpCurrent->Wait()))
                return hr;
            // The link is known only once the block has arrived, hence the wait before it. The
            // second view can then be filled while the first is being read.
            uint32_t Link = rpCurrent->GetLink();
            if (Link != kNoAddr && !(g_ReadViews[f][c][1] = ClaimReadView(f, Link)))
                return E_FAIL;
        }
        if (!rSave.empty() && !(g_SaveViews[c] = ClaimWriteView(Addr)))
            return E_FAIL;
    }
    g_NextAddr = kChannelCount * kViewBytes;
    g_bActive = !rLoad.empty() || !rTwin.empty() || !rSave.empty();
    g_bEnded = false;
    std::memset(g_ActiveChannels, 0, sizeof(g_ActiveChannels));
    g_Text[kStream_Load] = g_Text[kStream_Twin] = 0;
    g_Stack[kStream_Load] = g_Stack[kStream_Twin] = 0;
    for (uint32_t f = kFile_Load; f <= kFile_Twin; ++f)
    {
        if (g_Names[f].empty())
            continue;
        uint8_t aHead[kChannelCount + 2];
        // ReadChannel does not look at the active flags, so the header can be read while they are
        // all still 0.
        if (XFAILED(hr = ReadChannel(0, f, aHead, sizeof(aHead))))
            return hr;
        // Both sides must agree: with channels 0 and 2 requested and 0 and 1 recorded, only
        // channel 0 becomes active.
        for (uint32_t i = 0; i < kChannelCount; ++i)
            g_ActiveChannels[f][i] = g_Requested[f][i] & aHead[i];
        g_Text[f] = aHead[kChannelCount] != 0;
        g_Stack[f] = aHead[kChannelCount + 1] != 0;
    }
    if (!rSave.empty())
    {
        // The same six bytes, in the same order, as the loop above reads: a later run depends on
        // this layout.
        uint8_t aHead[kChannelCount + 2];
        for (uint32_t i = 0; i < kChannelCount; ++i)
            aHead[i] = g_ActiveChannels[kStream_Save][i] = g_Requested[kStream_Save][i];
        aHead[kChannelCount] = g_Text[kStream_Save];
        aHead[kChannelCount + 1] = g_Stack[kStream_Save];
        if (XFAILED(hr = WriteChannel(0, aHead, sizeof(aHead))))
            return hr;
    }
    for (uint32_t f = kFile_Load; f <= kFile_Twin; ++f)
        if (IsOn(f, 0))
        {
            char aMagic[kMagicBytes];
            if (XFAILED(hr = ReadChannel(0, f, aMagic, kMagicBytes)))
                return hr;
            if (std::memcmp(aMagic, c_aMagic, kMagicBytes) != 0)
                return E_FAIL;
        }
    if (IsOn(kStream_Save, 0) && XFAILED(hr = WriteChannel(0, c_aMagic, kMagicBytes)))
        return hr;
    return S_OK;
}

// End records go out before CloseFiles, which unmaps the views they are written to. The first
// failed write ends that loop and becomes the result, but the files are closed all the same. The
// view pointers point into the files' views and are therefore cleared too. Without a running audit
// no channel is on and nothing is left to close.
HRESULT Shutdown()
{
    HRESULT Result = S_OK;
    const CallStack none = {};
    for (uint32_t c = 0; c < kChannelCount; ++c)
        if (IsOn(kStream_Save, c) && XFAILED(Result = WriteHeader(c, kRecord_End, "***END***", &none)))
            break;
    CloseFiles();
    std::memset(g_ReadViews, 0, sizeof(g_ReadViews));
    std::memset(g_SaveViews, 0, sizeof(g_SaveViews));
    std::memset(g_ActiveChannels, 0, sizeof(g_ActiveChannels));
    g_Init = false;
    g_bActive = false;
    return Result;
}

// The note buffer needs kMaxNote + 1 bytes: a stored length of 4096 puts the extra zero at index
// 4096. If the length or the note can't be read, the note comes back empty.
HRESULT ReadHeader(uint32_t uStream, uint32_t uChannel, uint32_t* pKind, char* pszNote, CallStack* pStack)
{
    HRESULT hr = ReadChannel(uChannel, uStream, pKind, 4);
    pszNote[0] = 0;
    pStack->m_nFrames = 0;
    if (XSUCCEEDED(hr) && g_Text[uStream])
    {
        uint32_t nLength = 0;
        hr = ReadChannel(uChannel, uStream, &nLength, 4);
        if (XSUCCEEDED(hr) && nLength > kMaxNote)
        {
            // A length over the limit would overrun the caller's buffer, and the start of the next
            // record can no longer be found, so the channel is given up.
            g_ActiveChannels[uStream][uChannel] = 0;
            hr = E_FAIL;
        }
        if (XSUCCEEDED(hr) && nLength)
            hr = ReadChannel(uChannel, uStream, pszNote, nLength);
        pszNote[XSUCCEEDED(hr) ? nLength : 0] = 0;
    }
    if (XSUCCEEDED(hr) && g_Stack[uStream])
        hr = ReadChannel(uChannel, uStream, pStack, sizeof(CallStack));
    return hr;
}

HRESULT WriteHeader(uint32_t uChannel, uint32_t uKind, const char* pszNote, const CallStack* pStack)
{
    HRESULT hr = WriteChannel(uChannel, &uKind, 4);
    if (XSUCCEEDED(hr) && g_Text[kStream_Save])
    {
        // The length counts the zero: "abc" gives 4, an empty note 1 and a null note 0. The
        // longest note thus has 4095 characters.
        size_t nLength = pszNote ? std::strlen(pszNote) + 1 : 0;
        if (nLength > kMaxNote)
        {
            // The kind is already in the stream without its note, so the channel is turned off
            // rather than continued out of step.
            g_ActiveChannels[kStream_Save][uChannel] = 0;
            return E_FAIL;
        }
        uint32_t n = static_cast<uint32_t>(nLength);
        hr = WriteChannel(uChannel, &n, 4);
        if (XSUCCEEDED(hr) && n)
            hr = WriteChannel(uChannel, pszNote, n);
    }
    if (XSUCCEEDED(hr) && g_Stack[kStream_Save])
        hr = WriteChannel(uChannel, pStack, sizeof(CallStack));
    return hr;
}

// Leaves the caller's data unchanged, and compares it with the load stream as well as the twin.
HRESULT Compare(uint32_t uChannel, const char* pszNote, const void* pData, uint32_t nSize)
{
    if (!CheckChannel(uChannel))
        return E_INVALIDARG;
    CallStack save;
    bool bStop;
    HRESULT hr = Begin(uChannel, kRecord_Compare, pszNote, &save, &bStop);
    if (XSUCCEEDED(hr) && !bStop)
        hr = CompareAndSave(uChannel, kStream_Load, pData, nSize, save);
    return hr;
}

// The data is both input and output. Without an active load channel the caller's data stays and is
// only compared with the twin and saved. A read that fails midway may leave it partly replaced.
HRESULT Load(uint32_t uChannel, const char* pszNote, void* pData, uint32_t nSize)
{
    if (!CheckChannel(uChannel))
        return E_INVALIDARG;
    CallStack save;
    bool bStop;
    HRESULT hr = Begin(uChannel, kRecord_Load, pszNote, &save, &bStop);
    if (XFAILED(hr) || bStop)
        return hr;
    // The recorded data replaces the caller's before it is compared and saved.
    if (IsOn(kStream_Load, uChannel) && nSize && XFAILED(hr = ReadChannel(uChannel, kStream_Load, pData, nSize)))
        return hr;
    // Starts at the twin because the load stream's payload has just been consumed by the read
    // above.
    return CompareAndSave(uChannel, kStream_Twin, pData, nSize, save);
}

// Only writes: the load and twin streams are not read, and with the save channel off the text is
// not even formatted.
HRESULT Message(uint32_t uChannel, const char* pszNote, const char* pszFormat, ...)
{
    if (!CheckChannel(uChannel))
        return E_INVALIDARG;
    if (!IsOn(kStream_Save, uChannel))
        return S_OK;
    char aText[kMaxNote];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(aText, sizeof(aText), pszFormat, args);
    va_end(args);
    aText[kMaxNote - 1] = 0;
    // vsnprintf returns the full length without the zero: "hello" gives 5, so 6 bytes are stored.
    // 4095 characters just fit as 4096 bytes; longer text is cut to that size.
    uint32_t m = (n < 0 || n >= static_cast<int>(kMaxNote)) ? kMaxNote : static_cast<uint32_t>(n) + 1;
    if (n < 0)
        aText[0] = 0;
    CallStack save;
    Capture(&save, 1);
    HRESULT hr = WriteHeader(uChannel, kRecord_Message, pszNote, &save);
    if (XSUCCEEDED(hr))
        hr = WriteChannel(uChannel, &m, 4);
    if (XSUCCEEDED(hr))
        hr = WriteChannel(uChannel, aText, m);
    return hr;
}

// Shutdown must run before the flags are cleared, because its end records still follow the text
// and stack flags. The tool path, report configuration and sleep hook set in AuditViews.cpp are
// not reset.
void ResetForTests()
{
    if (g_Init)
        Shutdown();
    for (uint32_t f = 0; f < kFile_Count; ++f)
    {
        g_Names[f].clear();
        g_Text[f] = g_Stack[f] = 0;
        for (uint32_t c = 0; c < kChannelCount; ++c)
            g_Requested[f][c] = 0;
    }
    g_bEnded = false;
    g_pfnBreak = DefaultBreak;
}
} // namespace Audit
