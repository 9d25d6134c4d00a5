// Log channels and the engine's start and stop.
//
// Two channel groups, engine and application, each with three levels
// (information, warning, error). Each level is a fan-out to the group's two
// targets: the log target (a null stream: what reaches it is discarded) and
// the time-stamped debugger output (which passes nothing on). A six-bit level
// mask decides which levels also reach the debugger output. In front of the
// fan-outs stand the prefixed channel streams; each group also has a direct
// channel to standard output, the only channels whose text is seen.
//
//   group        information  direct  warning          error
//   engine       ""           ""      "***Warning : "  "***Error   : "
//   application  "+ "         "> "    "! "             "* "
//
// Each engine unit reaches the channels through its own four getters, which
// answer the unit's own name-prefixed streams while the unit runs and the
// application channels otherwise. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"
#include "xbase/XUnit.h"

class IXSequentialStream;
class XEventLogStream;
class XMultiStream;

enum XLogGroup : uint32_t
{
    kLogGroupEngine = 0,
    kLogGroupApplication = 1,
    kLogGroupCount = 2
};

enum XLogLevel : uint32_t
{
    kLogLevelInfo = 0,
    kLogLevelWarning = 1,
    kLogLevelError = 2,
    kLogLevelCount = 3
};

enum XLogTarget : uint32_t
{
    kTargetLog = 0,
    kTargetDebugger = 1,
    kLogTargetCount = 2
};

// Level-mask values of the command line's /LOG option.
constexpr uint32_t kLogMaskAll = 63;
constexpr uint32_t kLogMaskWarn = 54;
constexpr uint32_t kLogMaskError = 20;

// Builds the channels (once per start of logging) and tears them down.
int32_t QorLogInit();
int32_t QorLogShutdown();
bool QorIsLogRunning();

// Stores the mask; applied at once while logging runs, else at its start.
void QorSetLogLevelMask(uint32_t uMask);
uint32_t QorGetLogLevelMask();

// The channel stream of a group by kind (information, direct, warning,
// error); null while logging is not running.
XEventLogStream* QorGetLogChannel(XLogGroup eGroup, XUnitContext::Level eKind);
// The fan-out of a level and a group's target (for inspection).
XMultiStream* QorGetLogLevelStream(XLogGroup eGroup, XLogLevel eLevel);
IXSequentialStream* QorGetLogTarget(XLogGroup eGroup, XLogTarget eTarget);
// The stream of the direct channels.
IXSequentialStream* QorGetLogStandardOutput();

// The unit's stream of the kind: its own log-context stream once the unit
// has started, else the application channel of that kind. Never null: before
// logging runs, a stream that discards its text.
XEventLogStream* QorGetUnitLogStream(const XUnit* pUnit, XUnitContext::Level eKind);

// Starts the engine: logging (when not running), the class manager, the user
// name in the central registry, then every registered unit. The class
// manager's failure is returned and leaves the engine not started.
HRESULT QorEngineInit();
// 1 when the engine was not started; else releases the singletons only the
// registry holds, stops the units and the class manager, ends logging, 0.
int32_t QorEngineShutdown();
bool QorIsEngineInitialised();
bool QorIsEngineShutDown();

// A unit's four getters, declared in the unit's own namespace (the base
// library's are global):
//     namespace XZip { QOR_DECLARE_UNIT_LOG_GETTERS() }
// and defined in one of the unit's source files:
//     namespace XZip { QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XZipUnit) }
// The streams are borrowed: no reference is added.
#define QOR_DECLARE_UNIT_LOG_GETTERS()      \
    XEventLogStream* QorGetInfoStream();    \
    XEventLogStream* QorGetDebugStream();   \
    XEventLogStream* QorGetWarningStream(); \
    XEventLogStream* QorGetErrorStream();

#define QOR_IMPLEMENT_UNIT_LOG_GETTERS(pUnit)                                                                       \
    XEventLogStream* QorGetInfoStream() { return QorGetUnitLogStream((pUnit), XUnitContext::kInfo); }                \
    XEventLogStream* QorGetDebugStream() { return QorGetUnitLogStream((pUnit), XUnitContext::kDebug); }              \
    XEventLogStream* QorGetWarningStream() { return QorGetUnitLogStream((pUnit), XUnitContext::kWarning); }          \
    XEventLogStream* QorGetErrorStream() { return QorGetUnitLogStream((pUnit), XUnitContext::kError); }

// The base library's unit getters.
QOR_DECLARE_UNIT_LOG_GETTERS()
