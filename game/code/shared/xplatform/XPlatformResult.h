// Named result codes of the platform layer.
//
// A result is 32 bits: the severity in the high byte and, below it, the slot
// of its name in one process-wide table of 100 named results. Comparing two
// codes as unsigned numbers therefore orders them by severity first.
//
// The names of the list below are registered in slot order during static
// initialisation, before any other registration can take a slot, so every
// code below is a compile-time constant equal to what registration gives.
#pragma once

#include <cstdint>

namespace XPlatform
{
using Result = uint32_t;

// name, severity; in slot order. kResult_ResyncFailure comes last.
#define XPLATFORM_RESULTS(X)                                                                                           \
    X(Success, 0)                                                                                                      \
    X(Running, 0)                                                                                                      \
    X(Pending, 0)                                                                                                      \
    X(Aborted, 0)                                                                                                      \
    X(Failure, 0)                                                                                                      \
    X(Expired, 1)                                                                                                      \
    X(UnhandledDataPage, 9)                                                                                            \
    X(DataPage_InvalidName, 9)                                                                                         \
    X(DataPage_InvalidSize, 9)                                                                                         \
    X(DataPage_InvalidType, 9)                                                                                         \
    X(CouldntCreateSignal, 6)                                                                                          \
    X(CouldntCreateThread, 6)                                                                                          \
    X(CouldntSignalThread, 6)                                                                                          \
    X(PipeOverflow, 1)                                                                                                 \
    X(NoSwitchFound, 9)                                                                                                \
    X(MultipleSwitchsFound, 9)                                                                                         \
    X(SwitchNotFound, 9)                                                                                               \
    X(NoGamersLoggedIn, 4)                                                                                             \
    X(GamerLoggedOut, 4)                                                                                               \
    X(FailedToAnnounceMatch, 3)                                                                                        \
    X(FailedDiscoveringMatch, 3)                                                                                       \
    X(MatchNotFound, 2)                                                                                                \
    X(ProtocolViolation, 2)                                                                                            \
    X(ConfabLocked, 2)                                                                                                 \
    X(ConfabKicked, 2)                                                                                                 \
    X(ConfabWindowSize, 9)                                                                                             \
    X(CantConnectFullGrid, 9)                                                                                          \
    X(RivalBlocked, 2)                                                                                                 \
    X(ConfabFailed, 2)                                                                                                 \
    X(FileCorrupt, 0)                                                                                                  \
    X(FileDuplicated, 0)                                                                                               \
    X(SocketTimedOut, 0)                                                                                               \
    X(SocketShutdown, 0)                                                                                               \
    X(SocketDesync, 0)                                                                                                 \
    X(RemoteCorrupted, 0)                                                                                              \
    X(RemoteOverflow, 0)                                                                                               \
    X(RemoteKicked, 0)                                                                                                 \
    X(Winsock_SocketFailed, 2)                                                                                         \
    X(Winsock_SetSockOptFailed, 2)                                                                                     \
    X(Winsock_IoCtlSocketFailed, 2)                                                                                    \
    X(Winsock_BindFailed, 2)                                                                                           \
    X(Winsock_GetHostNameFailed, 2)                                                                                    \
    X(Winsock_GetAddrInfoFailed, 2)                                                                                    \
    X(Winsock_NoLocalAddress, 2)                                                                                       \
    X(Winsock_GetAdaptersInfoFailed, 2)                                                                                \
    X(Winsock_WSAStringToAddressFailed, 2)                                                                             \
    X(Steam_ClientNotRunning, 7)                                                                                       \
    X(Steam_AutoRestart, 7)                                                                                            \
    X(Steam_Shutdown, 7)                                                                                               \
    X(Xb360_XnAddrToInAddrFailed, 2)                                                                                   \
    X(ResyncFailure, 2)

namespace ResultSlot
{
enum : uint32_t
{
#define XPLATFORM_RESULT_SLOT(name, severity) name,
    XPLATFORM_RESULTS(XPLATFORM_RESULT_SLOT)
#undef XPLATFORM_RESULT_SLOT
        Count
};
} // namespace ResultSlot

constexpr Result MakeResult(uint32_t uSeverity, uint32_t uSlot)
{
    return (uSeverity << 24) | uSlot;
}
constexpr uint32_t GetResultSeverity(Result uCode)
{
    return uCode >> 24;
}

#define XPLATFORM_RESULT_CONSTANT(name, severity)                                                                      \
    constexpr Result kResult_##name = MakeResult(severity, ResultSlot::name);
XPLATFORM_RESULTS(XPLATFORM_RESULT_CONSTANT)
#undef XPLATFORM_RESULT_CONSTANT

constexpr uint32_t kResultTable_Limit = 100;

// One table of named results. The process has one (used by the functions
// below); tests make their own to start from an empty table.
class ResultTable
{
public:
    // The stored code of the name (compared exactly), whatever severity is
    // passed now; else the first free slot takes it. With every slot taken
    // it reports "false" and yields kResult_Failure. The name is not copied.
    Result Register(uint32_t uSeverity, const char* pszName);
    // The name and severity of a registered code; "[Invalid Result]" and 0
    // otherwise. Either output may be null. True when the code is registered.
    bool GetName(Result uCode, const char** ppszName, uint32_t* puSeverity) const;
    uint32_t GetCount() const;

private:
    struct Entry
    {
        bool bUsed;
        Result uCode;
        const char* pszName;
    };
    Entry m_aEntries[kResultTable_Limit] = {};
};

Result RegisterResult(uint32_t uSeverity, const char* pszName);
bool GetResultName(Result uCode, const char** ppszName, uint32_t* puSeverity = nullptr);
// "[Invalid Result]" for an unregistered code.
const char* GetResultName(Result uCode);
} // namespace XPlatform
