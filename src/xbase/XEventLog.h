// The process-wide event log: small events, each a 16-bit token with an
// optional payload, handed at once to the one installed callback.
//
// Event names are registered at run time and get consecutive tokens (0 to
// 4095). Before Start every event operation does nothing; registration works
// at any time. Every hundredth event is preceded by a time-stamp event (a
// 4-byte millisecond payload) when at least 3 ms have passed since the last
// one. Events without a callback are dropped. Main thread only.
#pragma once

#include <cstdint>

// Receives the events. The end of the log is signalled with the token
// kEventLogEndSignal, a null payload and the size kEventLogEndSignalSize.
class IXLogEventCallback
{
public:
    virtual ~IXLogEventCallback() = default;
    virtual void OnLogEvent(uint32_t uToken, const void* pPayload, uint32_t uSize) = 0;
};

constexpr uint32_t kEventLogEndSignal = 0xFFFF;
constexpr uint32_t kEventLogEndSignalSize = 0xDEAD;
// Room of the name table.
constexpr uint32_t kEventLogMaxEvents = 4096;
// The token a registration past the table's room gets; events with it are
// dropped.
constexpr uint16_t kEventTokenInvalid = 0x7FFF;

// Filled by Start; the main function keeps it for the whole run.
struct XEventLogHeader
{
    uint32_t uMagic0;  // 0xBEEF1024
    uint32_t uMagic1;  // 0xDEAFBABE
    uintptr_t uData;   // address of the event-log data
    uint32_t uMagic2;  // 0x98761234
};

namespace XEventLog
{
XEventLogHeader* Start(XEventLogHeader* pHeader);
void End();
XEventLogHeader* GetHeader();

// The token of an equal registered name (case-sensitive), else the next free
// one. Names are kept by pointer and must outlive the log (string literals).
// Past the table's room the registration is reported and refused with
// kEventTokenInvalid.
uint16_t RegisterEvent(const char* pszName);
uint32_t GetEventCount();
// Null (after a report) for a token at or past the registered count.
const char* GetEventName(uint32_t uEventToken);

// Installs (or removes, with null) the callback; not reference-counted.
void SetCallback(IXLogEventCallback* pCallback);
IXLogEventCallback* GetCallback();

void Event(uint16_t uToken);
void EventData(uint16_t uToken, const void* pPayload, uint32_t uSize);
// The payload bytes followed by the characters of the text.
void EventDataText(uint16_t uToken, const void* pPayload, uint32_t uSize, const char* pszText);
void Marker(const char* pszText);
void OpenBracket(const char* pszText);
void CloseBracket(const char* pszText);
void TimeStamp();
void SetLastTimeStamp(uint32_t uMilliseconds);

// The built-in tokens (valid after Start).
uint16_t GetStartToken();
uint16_t GetEndToken();
uint16_t GetMarkerToken();
uint16_t GetTimeStampToken();
uint16_t GetOpenBracketToken();
uint16_t GetCloseBracketToken();

// Test support: forgets every registered name, the callback and the enabled
// state, as at load.
void ResetForTest();
} // namespace XEventLog

// The program entry's pair around the engine's run. QorEventLogStart, called
// once before the engine starts, starts the event log over a settings record
// that lives for the whole run and returns it; QorEventLogEnd, called once
// after the engine has shut down, ends the log (end event and end-of-log
// signal to the callback) when QorEventLogStart started it.
XEventLogHeader* QorEventLogStart();
void QorEventLogEnd();
