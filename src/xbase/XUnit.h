// Engine units and their start-up modules.
//
// Each engine library and the game is one unit: a static record with a name,
// a GUID, a priority, a hook told when the unit starts and stops, and a list
// of modules (named start and stop functions with a priority of their own).
// Records are plain constant-initialised data linked into lists that need no
// constructor, so units and modules can register from any static initialiser
// in any order:
//
//     XUnitContext g_XMathContext;
//     XUnit g_XMathUnit = {"XMath", nullptr, nullptr, &c_XMathGuid, 0, &g_XMathContext, false, true};
//     static XUnitRegistration s_XMathUnit(&g_XMathUnit);
//     static XUnitModule s_InvSqrt = {nullptr, "InvSqrt", &InvSqrtStart, nullptr, 32, &g_XMathUnit};
//     static XUnitModuleRegistration s_InvSqrtReg(&s_InvSqrt);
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

// The engine base library's unit, "XBase".
extern XUnit g_XBaseUnit;
