// Engine units and their start-up modules.
//
// Each engine library and the game is one unit: a static record with a name,
// a GUID, a priority, a hook told when the unit starts and stops, a list of
// modules (named start and stop functions with a priority of their own) and
// the order its classes register in. Records are plain constant-initialised
// data linked into lists that need no constructor, so units and modules can
// register from any static initialiser in any order.
//
// Every library keeps its unit in one file pair, <Lib>Unit.h/.cpp, written
// with the macros below rather than by filling the record field by field:
//
//     // XMathUnit.h
//     QOR_DECLARE_UNIT(XMath)            // g_XMathUnit, RegisterXMathClasses()
//
//     // XMathUnit.cpp
//     namespace { constexpr GUID c_XMathUnitGuid = {...}; }
//     QOR_DEFINE_UNIT(XMath, c_XMathUnitGuid)           // no classes
//     QOR_DEFINE_UNIT(XApp, c_XAppUnitGuid, "BaseTask", "Service")
//                                         // classes named parents first
//     QOR_UNIT_MODULE(XMath, "InvSqrt", 32, &InvSqrtStart, &InvSqrtStop)
//
// QorStartUnits starts every unit in list order (each unit's modules by
// descending priority, stopping at the first failure); QorStopUnits stops
// them in the reverse order.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

struct XUnit;
class XEventLogStream;

typedef int32_t (*XUnitModuleFunc)();

struct XUnitModule
{
    XUnitModule* m_pNext;
    const char* pszName;
    XUnitModuleFunc pfnStart; // may be null
    XUnitModuleFunc pfnStop;  // may be null
    int32_t nPriority;        // higher first
    XUnit* m_pUnit;
};

class IXUnitHook
{
public:
    virtual ~IXUnitHook() = default;
    virtual int32_t Start(XUnit* pUnit) = 0;
    virtual int32_t Stop(XUnit* pUnit) = 0;
};

struct XUnit
{
    const char* pszName;
    XUnitModule* m_pModules; // descending priority
    XUnit* m_pNext;
    const GUID* pGuid;
    int8_t nPriority;
    IXUnitHook* m_pHook; // may be null
    bool m_bInitialised;
    // The unit's log streams write to the application channels (else to the
    // engine channels).
    bool m_bApplicationChannels;
    // The class names registered first, parents before children; null ends
    // the list. May be null: the unit's classes then register by name.
    const char* const* m_ppszClassOrder = nullptr;
};

// Links the unit into the unit list after every unit of equal or higher
// priority. A unit already listed is reported and not linked again.
void QorRegisterUnit(XUnit* pUnit);
// Links the module into its unit's list after every module of equal or higher
// priority.
void QorRegisterModule(XUnitModule* pModule);
// Unlinks the module; returns its successor, or null when it was not listed.
XUnitModule* QorUnregisterModule(XUnitModule* pModule);
// Starts every unit not yet started; the first negative module result.
int32_t QorStartUnits();
// Stops pUnit and every unit after it, the last first (null: the whole list).
int32_t QorStopUnits(XUnit* pUnit = nullptr);
XUnit* QorGetFirstUnit();

// Links the unit's classes (those QOR_IMPLEMENT_CLASS gave the unit) into the
// class manager's start-up list: the names in pszOrder first, in that order,
// then the rest by name. A class already listed is left where it is.
void QorRegisterUnitClasses(const XUnit* pUnit, const char* const* pszOrder);
// The one registration list of programs and tests: every linked unit's
// classes, unit by unit in the unit list's order, each in its own order.
void QorRegisterAllUnitClasses();

// Static registration helpers.
struct XUnitRegistration
{
    explicit XUnitRegistration(XUnit* pUnit) { QorRegisterUnit(pUnit); }
};
struct XUnitModuleRegistration
{
    explicit XUnitModuleRegistration(XUnitModule* pModule) : m_pModule(pModule) { QorRegisterModule(pModule); }
    ~XUnitModuleRegistration() { QorUnregisterModule(m_pModule); }
    XUnitModuleRegistration(const XUnitModuleRegistration&) = delete;
    XUnitModuleRegistration& operator=(const XUnitModuleRegistration&) = delete;
    XUnitModule* m_pModule;
};

// The hook of every unit: gives the unit four log streams (information,
// debug, warning, error), each prefixed with the unit's name, while it runs.
//
// The streams come from a factory that the logging layer installs
// (QorSetUnitLogStreamFactory). Until it does, the streams stay null and the
// unit's log getters fall back to the channels; the prefix is still prepared.
class XUnitContext : public IXUnitHook
{
public:
    enum Level
    {
        kInfo = 0,
        kDebug = 1,
        kWarning = 2,
        kError = 3,
        kLevelCount = 4
    };

    constexpr XUnitContext() = default;
    ~XUnitContext() override;

    int32_t Start(XUnit* pUnit) override;
    int32_t Stop(XUnit* pUnit) override;

    // Null while the unit is stopped (or no factory is installed).
    XEventLogStream* GetStream(Level eLevel) const { return m_apStreams[eLevel]; }
    // The line prefix made at the last start: "%-10s | " with the unit name.
    const char* GetPrefix() const { return m_szPrefix; }

private:
    XEventLogStream* m_apStreams[kLevelCount] = {};
    char m_szPrefix[64] = {};
};

// Makes one unit log stream of the level over the application (or engine)
// channel, with the prefix; and deletes one.
struct XUnitLogStreamFactory
{
    XEventLogStream* (*pfnCreate)(XUnitContext::Level eLevel, bool bApplicationChannel, const char* pszPrefix);
    void (*pfnDestroy)(XEventLogStream* pStream);
};
void QorSetUnitLogStreamFactory(const XUnitLogStreamFactory* pFactory);

// The record g_<Lib>Unit and the registration function Register<Lib>Classes()
// of the unit named "<Lib>", declared in <Lib>Unit.h.
#define QOR_DECLARE_UNIT(Lib)   \
    extern XUnit g_##Lib##Unit; \
    void Register##Lib##Classes();

// Defines the unit "<Lib>" with the GUID constant Guid: its record, its log
// context, its registration in the unit list and Register<Lib>Classes(). The
// optional names after the GUID are the classes registered first, parents
// before children (lookups by name then find a base class before the classes
// derived from it); the unit's other classes follow by name.
#define QOR_DEFINE_UNIT(Lib, Guid, ...)                                                                \
    namespace                                                                                          \
    {                                                                                                  \
    const char* const c_apsz##Lib##ClassOrder[] = {__VA_ARGS__ __VA_OPT__(, ) nullptr};                \
    }                                                                                                  \
    QOR_DEFINE_UNIT_WITH_ORDER(Lib, Guid, c_apsz##Lib##ClassOrder)

// The same for a unit whose class order is a long table of its own: ppszOrder
// is a null-ended array of class names defined before.
#define QOR_DEFINE_UNIT_WITH_ORDER(Lib, Guid, ppszOrder) QOR_DEFINE_UNIT_AT_PRIORITY(Lib, Guid, 0, ppszOrder)

// The same with the unit's priority: units start by descending priority
// (equal ones in the order they registered) and stop in reverse. A unit
// whose modules take over seams that units of lower libraries answer first
// starts after them with a priority below 0.
#define QOR_DEFINE_UNIT_AT_PRIORITY(Lib, Guid, nUnitPriority, ppszOrder)                                \
    namespace                                                                                          \
    {                                                                                                  \
    XUnitContext g_##Lib##Context;                                                                     \
    }                                                                                                  \
    constinit XUnit g_##Lib##Unit = {#Lib, nullptr, nullptr, &(Guid), (nUnitPriority), &g_##Lib##Context, \
                                     false, true,  (ppszOrder)};                                       \
    namespace                                                                                          \
    {                                                                                                  \
    XUnitRegistration s_##Lib##UnitRegistration(&g_##Lib##Unit);                                       \
    }                                                                                                  \
    void Register##Lib##Classes() { QorRegisterUnitClasses(&g_##Lib##Unit, (ppszOrder)); }

// Defines and registers one start-up module of the unit "<Lib>": Name is its
// text name, nPriority orders it (higher starts first, stops last), and
// pfnStart and pfnStop may be null. Write a unit's modules in its unit file,
// highest priority first, so that modules of equal priority start in the
// order they are written.
#define QOR_UNIT_MODULE(Lib, Name, nPriority, pfnStart, pfnStop) \
    QOR_UNIT_MODULE_(Lib, Name, nPriority, pfnStart, pfnStop, __COUNTER__)
#define QOR_UNIT_MODULE_(Lib, Name, nPriority, pfnStart, pfnStop, n) \
    QOR_UNIT_MODULE__(Lib, Name, nPriority, pfnStart, pfnStop, n)
#define QOR_UNIT_MODULE__(Lib, Name, nPriority, pfnStart, pfnStop, n)                         \
    namespace                                                                                 \
    {                                                                                         \
    XUnitModule s_##Lib##Module##n = {nullptr, Name, pfnStart, pfnStop, nPriority, &g_##Lib##Unit}; \
    XUnitModuleRegistration s_##Lib##ModuleRegistration##n(&s_##Lib##Module##n);              \
    }

// The engine base library's unit, "XBase" (defined in XBaseUnit.cpp): every
// file of the base library names it, so it is declared here.
QOR_DECLARE_UNIT(XBase)
