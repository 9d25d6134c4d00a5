/*
 * Builds the logging pipeline and starts and stops the engine around it. Text enters a prefixed
 * channel stream and goes on to the fan-out of its group and level, which passes it to the targets
 * whose route flag is set; the direct channels skip the fan-outs and go straight to standard
 * output. The streams sit in file-level variables that initialisation fills from the innermost
 * stream outwards and shutdown empties in the opposite order. The level mask changes route flags
 * and then rebuilds the affected fan-outs. Engine start brings logging up before its other steps,
 * and engine shutdown takes it down after them.
 */
#include "xbase/Logging.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XEventLog.h"
#include "xbase/XStartupRecord.h"
#include "xbase/XLogStream.h"

namespace
{
// One group's part of the pipeline. It holds a reference on each fan-out and target stored in it.
// A changed route flag has no effect until RebuildLevel copies the flags into the fan-out's stream
// list.
struct XLogChannelGroup
{
    XMultiStream* m_pLevelStreams[kLogLevelCount];
    bool m_bRoutes[kLogLevelCount][kLogTargetCount];
    IXSequentialStream* m_pTargetStreams[kLogTargetCount];
};

// The order in which the mask is applied.
struct LevelRow
{
    uint32_t uBit;
    XLogGroup eGroup;
    XLogLevel eLevel;
};
// Each row ties one mask bit to one fan-out. Mask 54 is 32 + 16 + 4 + 2, so it opens warnings and
// errors of both groups and closes the two information levels, bits 1 and 8.
constexpr LevelRow c_aLevelTable[] = {
    {8, kLogGroupApplication, kLogLevelInfo},  {16, kLogGroupApplication, kLogLevelError},
    {32, kLogGroupApplication, kLogLevelWarning}, {1, kLogGroupEngine, kLogLevelInfo},
    {4, kLogGroupEngine, kLogLevelError},      {2, kLogGroupEngine, kLogLevelWarning},
};

// Prefixes of the channels, by group and kind (information, direct,
// warning, error).
const char* const c_aPrefixes[kLogGroupCount][XUnitContext::kLevelCount] = {
    {"", "", "***Warning : ", "***Error   : "},
    {"+ ", "> ", "! ", "* "},
};

// Survives a stop of logging, so a mask set while logging is off takes effect at the next start.
uint32_t l_uLevelMask = 63;
bool l_bLogStarted = false;
bool l_bLogRunning = false;
bool l_bEngineStarted = false;
bool l_bEngineShutDown = false;

XDebugOutStream* l_pDebuggerStream = nullptr;
XTimeStream* l_pTimeDebugStream = nullptr;
IXSequentialStream* l_pStandardOutput = nullptr;
XLogChannelGroup l_Groups[kLogGroupCount] = {};
XEventLogStream* l_pChannels[kLogGroupCount][XUnitContext::kLevelCount] = {};

// The level kind of a channel kind: the direct channel has no fan-out.
XLogLevel LevelOfKind(XUnitContext::Level eKind)
{
    return eKind == XUnitContext::kWarning ? kLogLevelWarning
           : eKind == XUnitContext::kError ? kLogLevelError
                                           : kLogLevelInfo;
}

void RebuildLevel(XLogChannelGroup& group, uint32_t uLevel)
{
    XMultiStream* pFanOut = group.m_pLevelStreams[uLevel];
    if (!pFanOut)
        return;
    // Emptied first, since a target still in the list would otherwise be added a second time.
    pFanOut->RemoveAllStreams();
    for (uint32_t uTarget = 0; uTarget < kLogTargetCount; ++uTarget)
    {
        IXSequentialStream* pTarget = group.m_pTargetStreams[uTarget];
        // A fan-out must not become its own target, or a write would feed back into itself. The
        // casts walk up through IXStream so that both sides compare as IXSequentialStream
        // pointers.
        if (group.m_bRoutes[uLevel][uTarget] && pTarget &&
            pTarget != static_cast<IXSequentialStream*>(static_cast<IXStream*>(pFanOut)))
            pFanOut->AddStream(pTarget);
    }
}

void SetTarget(XLogChannelGroup& group, uint32_t uTarget, IXSequentialStream* pStream)
{
    // The new stream gains its reference before the old one loses its own, so storing the stream
    // that is already there cannot drop its count to zero in between. A null pStream just empties
    // the slot.
    if (pStream)
        pStream->AddRef();
    if (group.m_pTargetStreams[uTarget])
        group.m_pTargetStreams[uTarget]->Release();
    group.m_pTargetStreams[uTarget] = pStream;
}

void WriteBanner()
{
    if (!l_pDebuggerStream)
        return;
    char szBanner[128];
    const int64_t nNow = static_cast<int64_t>(std::time(nullptr));
    const struct tm* pUtc = QorGmtime(&nNow);
    if (pUtc)
        QorSnprintf(szBanner, sizeof(szBanner), "---------------- Start log @ %s", QorAsctime(pUtc));
    else
        QorSnprintf(szBanner, sizeof(szBanner), "%s", "---------------- Start log @ [gmtime returned NULL");
    l_pDebuggerStream->Write(szBanner, static_cast<uint32_t>(QorStrlen(szBanner)), nullptr);
}

// The unit log contexts' streams: one over the group's channel of the kind,
// with the unit's prefix. None while logging is not running.
XEventLogStream* CreateUnitStream(XUnitContext::Level eKind, bool bApplicationChannel, const char* pszPrefix)
{
    XEventLogStream* pChannel = l_pChannels[bApplicationChannel ? kLogGroupApplication : kLogGroupEngine][eKind];
    if (!pChannel)
        return nullptr;
    // The unit stream writes through the group's channel, so it has to be destroyed before that
    // channel is.
    XEventLogStream* pStream = new XEventLogStream(pChannel);
    pStream->SetPrefix(pszPrefix);
    return pStream;
}

void DestroyUnitStream(XEventLogStream* pStream)
{
    delete pStream;
}

const XUnitLogStreamFactory c_UnitStreamFactory = {&CreateUnitStream, &DestroyUnitStream};

// What the getters answer before logging runs: a stream that discards.
XEventLogStream* DiscardingStream()
{
    static XEventLogStream s_Stream(StaticNullStream::GetInstance());
    return &s_Stream;
}
} // namespace

int32_t QorLogInit()
{
    if (l_bLogRunning)
        return 0;
    l_pDebuggerStream = new (std::nothrow) XDebugOutStream;
    if (QOR_CHECK(l_pDebuggerStream, "l_pDebuggerStream && \"NULL DebuggerStream\""))
        l_pDebuggerStream->AddRef();
    l_pTimeDebugStream = new (std::nothrow) XTimeStream(l_pDebuggerStream);
    QOR_CHECK(l_pTimeDebugStream, "l_pTimeDebugStream && \"NULL TimeDebugStream\"");

    // Standard output is borrowed, never closed.
    if (stdout)
        l_pStandardOutput = new (std::nothrow) XFileSystemStream(stdout);
    if (!l_pStandardOutput)
        l_pStandardOutput = l_pDebuggerStream;
    // If the fallback above was taken, the debugger stream now carries two references, and
    // shutdown releases it once under each name.
    if (l_pStandardOutput)
        l_pStandardOutput->AddRef();

    XEventLog::RegisterEvent("Qor.Log");

    for (XLogChannelGroup& group : l_Groups)
    {
        SetTarget(group, kTargetLog, StaticNullStream::GetInstance());
        SetTarget(group, kTargetDebugger, l_pTimeDebugStream);
    }
    for (XLogChannelGroup& group : l_Groups)
    {
        QOR_CHECK(group.m_pTargetStreams[kTargetLog], "m_pTargetStreams[kTargetLog]");
        for (uint32_t uLevel = 0; uLevel < kLogLevelCount; ++uLevel)
        {
            XMultiStream* pFanOut = XMultiStream::CreateInstance();
            if (pFanOut)
                pFanOut->AddRef();
            if (group.m_pLevelStreams[uLevel])
                group.m_pLevelStreams[uLevel]->Release();
            group.m_pLevelStreams[uLevel] = pFanOut;
            group.m_bRoutes[uLevel][kTargetLog] = true;
            // The debugger routes start closed. The information level is opened below, and the
            // mask call near the end then decides all six.
            group.m_bRoutes[uLevel][kTargetDebugger] = false;
            RebuildLevel(group, uLevel);
        }
    }
    for (XLogChannelGroup& group : l_Groups)
    {
        group.m_bRoutes[kLogLevelInfo][kTargetDebugger] = true;
        RebuildLevel(group, kLogLevelInfo);
    }

    for (uint32_t uGroup = 0; uGroup < kLogGroupCount; ++uGroup)
    {
        for (uint32_t uKind = 0; uKind < XUnitContext::kLevelCount; ++uKind)
        {
            // The direct kind gets standard output as its target and bypasses the fan-outs, so the
            // mask has no influence on it.
            const XUnitContext::Level eKind = static_cast<XUnitContext::Level>(uKind);
            IXSequentialStream* pTarget = eKind == XUnitContext::kDebug
                                              ? l_pStandardOutput
                                              : l_Groups[uGroup].m_pLevelStreams[LevelOfKind(eKind)];
            XEventLogStream* pChannel = new XEventLogStream(pTarget);
            pChannel->SetPrefix(c_aPrefixes[uGroup][uKind]);
            l_pChannels[uGroup][uKind] = pChannel;
        }
    }
    // Registered after the channels are built, because CreateUnitStream returns null without them.
    QorSetUnitLogStreamFactory(&c_UnitStreamFactory);

    // Both flags must be true before the mask call, which would otherwise store the value and
    // return without touching the routes.
    l_bLogStarted = true;
    l_bLogRunning = true;
    QorSetLogLevelMask(l_uLevelMask);
    WriteBanner();
    return 0;
}

int32_t QorLogShutdown()
{
    if (!l_bLogRunning)
        return 0;
    WriteBanner();
    // Unit streams still open write to the channels: they go first. (The
    // engine's shutdown has normally stopped the units already.)
    for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
        if (XUnitContext* pContext = dynamic_cast<XUnitContext*>(pUnit->m_pHook))
            pContext->Stop(pUnit);
    for (uint32_t uGroup = 0; uGroup < kLogGroupCount; ++uGroup)
    {
        for (XEventLogStream*& pChannel : l_pChannels[uGroup])
        {
            delete pChannel;
            pChannel = nullptr;
        }
    }
    // The channels that pointed at these fan-outs are gone by now, so the groups can give up their
    // references.
    for (XLogChannelGroup& group : l_Groups)
    {
        for (XMultiStream*& pFanOut : group.m_pLevelStreams)
        {
            if (pFanOut)
                pFanOut->Release();
            pFanOut = nullptr;
        }
        for (uint32_t uTarget = 0; uTarget < kLogTargetCount; ++uTarget)
            SetTarget(group, uTarget, nullptr);
    }
    // The groups' references to the time stream were dropped just above. It goes before the
    // debugger stream that it was built on.
    delete l_pTimeDebugStream;
    l_pTimeDebugStream = nullptr;
    if (l_pStandardOutput)
    {
        // Text written to standard output leaves before the stream goes.
        std::fflush(stdout);
        l_pStandardOutput->Release();
    }
    l_pStandardOutput = nullptr;
    if (l_pDebuggerStream)
        l_pDebuggerStream->Release();
    l_pDebuggerStream = nullptr;
    l_bLogRunning = false;
    return 0;
}

bool QorIsLogRunning()
{
    return l_bLogRunning;
}

void QorSetLogLevelMask(uint32_t uMask)
{
    l_uLevelMask = uMask;
    if (!l_bLogStarted || !l_bLogRunning)
        return;
    for (const LevelRow& row : c_aLevelTable)
    {
        XLogChannelGroup& group = l_Groups[row.eGroup];
        // Only the debugger route follows the mask; the route to the log target stays as
        // QorLogInit set it.
        group.m_bRoutes[row.eLevel][kTargetDebugger] = (uMask & row.uBit) != 0;
        RebuildLevel(group, row.eLevel);
    }
}

uint32_t QorGetLogLevelMask()
{
    return l_uLevelMask;
}

XEventLogStream* QorGetLogChannel(XLogGroup eGroup, XUnitContext::Level eKind)
{
    // The test against zero keeps a negative value cast to the enum from indexing in front of the
    // array.
    if (eGroup >= kLogGroupCount || eKind < 0 || eKind >= XUnitContext::kLevelCount)
        return nullptr;
    return l_pChannels[eGroup][eKind];
}

XMultiStream* QorGetLogLevelStream(XLogGroup eGroup, XLogLevel eLevel)
{
    if (eGroup >= kLogGroupCount || eLevel >= kLogLevelCount)
        return nullptr;
    return l_Groups[eGroup].m_pLevelStreams[eLevel];
}

IXSequentialStream* QorGetLogTarget(XLogGroup eGroup, XLogTarget eTarget)
{
    if (eGroup >= kLogGroupCount || eTarget >= kLogTargetCount)
        return nullptr;
    return l_Groups[eGroup].m_pTargetStreams[eTarget];
}

IXSequentialStream* QorGetLogStandardOutput()
{
    return l_pStandardOutput;
}

XEventLogStream* QorGetUnitLogStream(const XUnit* pUnit, XUnitContext::Level eKind)
{
    if (eKind < 0 || eKind >= XUnitContext::kLevelCount)
        eKind = XUnitContext::kInfo;
    // dynamic_cast gives null for a null hook as well as for a hook of another type, so both cases
    // move on to the application channel.
    const XUnitContext* pContext = pUnit ? dynamic_cast<const XUnitContext*>(pUnit->m_pHook) : nullptr;
    if (pContext && pContext->GetStream(eKind))
        return pContext->GetStream(eKind);
    if (XEventLogStream* pChannel = l_pChannels[kLogGroupApplication][eKind])
        return pChannel;
    return DiscardingStream();
}

QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XBaseUnit)

HRESULT QorEngineInit()
{
    // Logging that the caller has already started is kept as it is.
    if (!l_bLogRunning)
        QorLogInit();
    HRESULT hr = QorClassManager::Initialise();
    if (XFAILED(hr))
        return hr;
    // A failed lookup is not an error for the start: the registry's user name is simply not set.
    XString strUser;
    if (XSUCCEEDED(QorGetSystemUserName(&strUser)))
        QorGetRezur()->SetUserName(strUser);
    QorDistributeStartupRecords();
    QorStartUnits();
    l_bEngineStarted = true;
    return S_OK;
}

int32_t QorEngineShutdown()
{
    if (!l_bEngineStarted)
        return 1;
    QorGetRezur()->ReleaseUnusedSingletons();
    QorStopUnits();
    QorClassManager::Shutdown();
    Rezur::ReleaseOwnReference();
    // Logging ends last, so the channels still exist while the units and the class manager stop.
    QorLogShutdown();
    l_bEngineStarted = false;
    // Nothing here sets this back, so after a restart it stays true alongside l_bEngineStarted.
    l_bEngineShutDown = true;
    return 0;
}

bool QorIsEngineInitialised()
{
    return l_bEngineStarted;
}

bool QorIsEngineShutDown()
{
    return l_bEngineShutDown;
}
