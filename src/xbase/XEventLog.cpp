/*
 * Hands named events to one installed callback at the moment they occur. RegisterEvent turns a
 * name into a token, its index in a fixed table. Start switches delivery on and registers the
 * log's own events; after that each event passes the Enabled check, counts toward the next
 * automatic time stamp and goes to the callback. All of this works on the single s_LogData record,
 * and the program-level functions at the end wrap it with a static header.
 */
#include "xbase/XEventLog.h"

#include <cstdlib>

#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XConfigDb.h"
#include "xbase/XDebug.h"

namespace
{
struct XEventLogData
{
    // The caller's pointers are kept, not copies, so a registered name must stay valid as long as
    // the table is used.
    const char* m_apNames[kEventLogMaxEvents];
    uint32_t m_uRegisteredEventCount;
    uint16_t m_uStartToken;
    uint16_t m_uEndToken;
    uint16_t m_uMarkerToken;
    uint16_t m_uTimeStampToken;
    uint16_t m_uOpenBracketToken;
    uint16_t m_uCloseBracketToken;
    // Not counted; whoever installs a callback keeps it alive until it is replaced.
    IXLogEventCallback* m_pCallback;
    bool m_bCallbackChanged;
    // Null until Start; every event operation does nothing while it is.
    const void* m_pEnabled;
    // Events left until the clock is looked at again.
    int32_t m_nTimeStampCountdown;
    uint32_t m_uLastTimeStamp;
    // Events are not kept while no callback is installed, so the buffer
    // stays empty; its room is kept for the header's readers.
    uint8_t* m_pBuffer;
    uint32_t m_uBufferSize;
    uint32_t m_uReadPos;
    uint32_t m_uWritePos;
};

XEventLogData s_LogData = {{}, 0, 0, 0, 0, 0, 0, 0, nullptr, false, nullptr, 100, 0, nullptr, 0, 0, 0};
XEventLogHeader* s_pHeader = nullptr;

// Does not check whether the log is enabled; that is left to the callers.
void DeliverRaw(uint32_t uToken, const void* pPayload, uint32_t uSize)
{
    if (s_LogData.m_pCallback && s_LogData.m_bCallbackChanged)
        s_LogData.m_bCallbackChanged = false; // nothing buffered to replay
    if (s_LogData.m_pCallback)
        s_LogData.m_pCallback->OnLogEvent(uToken, pPayload, uSize);
}

void TickTimeStamp()
{
    // The clock is read only when the countdown reaches 0, normally at every 100th event, which
    // keeps ordinary events cheap.
    if (--s_LogData.m_nTimeStampCountdown != 0)
        return;
    const uint32_t uNow = QorGetMilliseconds();
    // Less than 3 ms since the last stamp gives no new one, only another look after 50 events. The
    // last time stays unchanged, so the elapsed time adds up. The unsigned difference survives a
    // wrap of the counter: from 0xFFFFFFFF to 1 is 2.
    if (uNow - s_LogData.m_uLastTimeStamp < 3)
    {
        s_LogData.m_nTimeStampCountdown = 50;
        return;
    }
    DeliverRaw(s_LogData.m_uTimeStampToken & 0x7FFF, &uNow, sizeof(uNow));
    s_LogData.m_nTimeStampCountdown = 100;
    s_LogData.m_uLastTimeStamp = uNow;
}

// RegisterEvent returns kEventTokenInvalid for a null name or a full table, so events of a failed
// registration are dropped here without a report.
bool Enabled(uint16_t uToken)
{
    return s_LogData.m_pEnabled != nullptr && uToken != kEventTokenInvalid;
}

// An event with the payload bytes and, when given, the text's characters
// after them.
void DeliverData(uint16_t uToken, const void* pPayload, uint32_t uSize, const char* pszText)
{
    if (!Enabled(uToken))
        return;
    // Runs before the delivery, so a stamp that falls due precedes the event that triggered it.
    TickTimeStamp();
    if (!pszText)
    {
        QOR_ASSERT(pPayload || uSize == 0);
        // Without text the caller's bytes are passed on uncopied. If either the pointer or the
        // size is missing, the callback gets null and 0.
        DeliverRaw(uToken & 0x7FFF, uSize ? pPayload : nullptr, pPayload ? uSize : 0);
        return;
    }
    const uint32_t uTextLength = static_cast<uint32_t>(QorStrlen(pszText));
    // A size without a payload is reported, and the event goes on with its text alone.
    if (!QOR_CHECK(uSize == 0 || pPayload, "pDest && pSrc && \"QorMemcpy does not accept NULL pointers\""))
        uSize = 0;
    // The terminator is not included: 4 payload bytes and "abc" make 7. The receiver must know the
    // payload size to find where the text begins.
    const uint32_t uTotal = uSize + uTextLength;
    // malloc(0) may return null, which would look like a failure and lose an event with empty
    // text.
    uint8_t* pTemp = static_cast<uint8_t*>(std::malloc(uTotal ? uTotal : 1));
    if (!pTemp)
        return;
    if (uSize)
        QorMemcpy(pTemp, pPayload, uSize);
    if (uTextLength)
        QorMemcpy(pTemp + uSize, pszText, uTextLength);
    DeliverRaw(uToken & 0x7FFF, pTemp, uTotal);
    // The joined bytes live only during the callback, which must copy what it wants to keep.
    std::free(pTemp);
}

void TextEvent(uint16_t uToken, const char* pszText)
{
    // DeliverData takes a null text as "no text" and would deliver an empty event, so null has to
    // stop here.
    if (!QOR_CHECK(pszText, "pszText && \"QorStrlen does not handle NULL strings\""))
        return;
    DeliverData(uToken, nullptr, 0, pszText);
}
} // namespace

namespace XEventLog
{
XEventLogHeader* Start(XEventLogHeader* pHeader)
{
    s_pHeader = pHeader;
    if (pHeader)
    {
        pHeader->uMagic0 = 0xBEEF1024u;
        pHeader->uMagic1 = 0xDEAFBABEu;
        // Lets a reader that holds the header find the log's state.
        pHeader->uData = reinterpret_cast<uintptr_t>(&s_LogData);
        pHeader->uMagic2 = 0x98761234u;
    }
    // Only tested against null; the record's own address serves as the "on" value.
    s_LogData.m_pEnabled = &s_LogData;
    // Read for compatibility with existing configuration tables; events are
    // never buffered, so the values change nothing.
    int32_t nValue = 0;
    XConfigDb::GetInt("QOR.EventLog.Enable", &nValue);
    XConfigDb::GetInt("QOR.EventLog.BufferSize", &nValue);
    XConfigDb::GetInt("QOR.EventLog.UseHighMemory", &nValue);
    s_LogData.m_pBuffer = nullptr;
    s_LogData.m_uBufferSize = s_LogData.m_uReadPos = s_LogData.m_uWritePos = 0;
    // Registering a known name returns its existing token, so a second Start keeps the same
    // values. On an empty table these six get 0 to 5; names registered earlier move them up.
    s_LogData.m_uStartToken = RegisterEvent("EventLog.Start");
    s_LogData.m_uEndToken = RegisterEvent("EventLog.End");
    s_LogData.m_uMarkerToken = RegisterEvent("EventLog.Marker");
    s_LogData.m_uTimeStampToken = RegisterEvent("EventLog.TimeStamp");
    s_LogData.m_uOpenBracketToken = RegisterEvent("EventLog.OpenBracket");
    s_LogData.m_uCloseBracketToken = RegisterEvent("EventLog.CloseBracket");
    // Must follow the registrations, because a stamp delivered here uses the time stamp token.
    TickTimeStamp();
    DeliverRaw(s_LogData.m_uStartToken, nullptr, 0);
    return pHeader;
}

void End()
{
    if (s_LogData.m_pEnabled)
    {
        TickTimeStamp();
        DeliverRaw(s_LogData.m_uEndToken, nullptr, 0);
        // The closing signal follows the end event. Its size comes with a null payload, so a
        // callback must recognise the token before it reads any bytes.
        if (s_LogData.m_pCallback)
            s_LogData.m_pCallback->OnLogEvent(kEventLogEndSignal, nullptr, kEventLogEndSignalSize);
    }
    std::free(s_LogData.m_pBuffer);
    s_LogData.m_pBuffer = nullptr;
    s_LogData.m_uBufferSize = s_LogData.m_uReadPos = s_LogData.m_uWritePos = 0;
}

// Null until Start has run, or when Start was given no header.
XEventLogHeader* GetHeader()
{
    return s_pHeader;
}

uint16_t RegisterEvent(const char* pszName)
{
    QOR_ASSERT(pszName);
    if (!pszName)
        return kEventTokenInvalid;
    // Names are compared by content, so equal texts at different addresses share one token.
    for (uint32_t i = 0; i < s_LogData.m_uRegisteredEventCount; ++i)
        if (QorStrcmp(s_LogData.m_apNames[i], pszName) == 0)
            return static_cast<uint16_t>(i);
    // The table has fixed room; a name past it would be stored outside.
    if (!QOR_CHECK(s_LogData.m_uRegisteredEventCount < kEventLogMaxEvents,
                   "s_LogData.m_uRegisteredEventCount < kEventLogMaxEvents"))
        return kEventTokenInvalid;
    s_LogData.m_apNames[s_LogData.m_uRegisteredEventCount] = pszName;
    return static_cast<uint16_t>(s_LogData.m_uRegisteredEventCount++);
}

uint32_t GetEventCount()
{
    return s_LogData.m_uRegisteredEventCount;
}

const char* GetEventName(uint32_t uEventToken)
{
    if (!QOR_CHECK(uEventToken < s_LogData.m_uRegisteredEventCount, "uEventToken < s_LogData.m_uRegisteredEventCount"))
        return nullptr;
    return s_LogData.m_apNames[uEventToken];
}

void SetCallback(IXLogEventCallback* pCallback)
{
    s_LogData.m_pCallback = pCallback;
    // The next delivery through DeliverRaw clears this flag.
    s_LogData.m_bCallbackChanged = true;
}

IXLogEventCallback* GetCallback()
{
    return s_LogData.m_pCallback;
}

void Event(uint16_t uToken)
{
    if (!Enabled(uToken))
        return;
    TickTimeStamp();
    if (s_LogData.m_pCallback)
        s_LogData.m_pCallback->OnLogEvent(uToken, nullptr, 0);
}

void EventData(uint16_t uToken, const void* pPayload, uint32_t uSize)
{
    DeliverData(uToken, pPayload, uSize, nullptr);
}

void EventDataText(uint16_t uToken, const void* pPayload, uint32_t uSize, const char* pszText)
{
    DeliverData(uToken, pPayload, uSize, pszText);
}

void Marker(const char* pszText)
{
    // Before the first Start the token is still 0, which is not the invalid value; the m_pEnabled
    // test in Enabled is what holds the event back.
    TextEvent(s_LogData.m_uMarkerToken, pszText);
}

void OpenBracket(const char* pszText)
{
    TextEvent(s_LogData.m_uOpenBracketToken, pszText);
}

void CloseBracket(const char* pszText)
{
    TextEvent(s_LogData.m_uCloseBracketToken, pszText);
}

void TimeStamp()
{
    if (!Enabled(s_LogData.m_uTimeStampToken))
        return;
    // May deliver a stamp of its own, so two can arrive in a row. The explicit stamp below changes
    // neither the countdown nor the last time.
    TickTimeStamp();
    const uint32_t uNow = QorGetMilliseconds();
    DeliverRaw(s_LogData.m_uTimeStampToken & 0x7FFF, &uNow, sizeof(uNow));
}

void SetLastTimeStamp(uint32_t uMilliseconds)
{
    s_LogData.m_uLastTimeStamp = uMilliseconds;
    // Starts a full interval, so the next look at the clock comes 100 events later.
    s_LogData.m_nTimeStampCountdown = 100;
}

uint16_t GetStartToken()
{
    return s_LogData.m_uStartToken;
}

uint16_t GetEndToken()
{
    return s_LogData.m_uEndToken;
}

uint16_t GetMarkerToken()
{
    return s_LogData.m_uMarkerToken;
}

uint16_t GetTimeStampToken()
{
    return s_LogData.m_uTimeStampToken;
}

uint16_t GetOpenBracketToken()
{
    return s_LogData.m_uOpenBracketToken;
}

uint16_t GetCloseBracketToken()
{
    return s_LogData.m_uCloseBracketToken;
}

void ResetForTest()
{
    // Setting the count to 0 is enough, since later registrations overwrite the old names. The
    // built-in tokens keep their values until Start sets them again.
    s_LogData.m_uRegisteredEventCount = 0;
    s_LogData.m_pCallback = nullptr;
    s_LogData.m_bCallbackChanged = false;
    s_LogData.m_pEnabled = nullptr;
    s_LogData.m_nTimeStampCountdown = 100;
    s_LogData.m_uLastTimeStamp = 0;
    s_pHeader = nullptr;
}
} // namespace XEventLog

namespace
{
// Static, so the pointer that GetHeader returns stays valid after QorEventLogStart returns.
XEventLogHeader s_ProgramHeader = {};
bool s_bProgramLogStarted = false;
} // namespace

XEventLogHeader* QorEventLogStart()
{
    s_bProgramLogStarted = true;
    return XEventLog::Start(&s_ProgramHeader);
}

void QorEventLogEnd()
{
    if (!s_bProgramLogStarted)
        return;
    // Cleared before End runs, so a callback that calls QorEventLogEnd during the shutdown returns
    // at once instead of ending the log twice.
    s_bProgramLogStarted = false;
    XEventLog::End();
}
