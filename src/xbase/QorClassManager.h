// The class manager: the lists every run-time class passes through.
//
// start-up list (c_pFirstClass): linked by the units' class registration;
// pending list: taken over at engine start-up, not yet initialised;
// initialised list: moved there by QorClass::Initialise.
// All three are chained through the classes' next links, so a class is in at
// most one list. Used from the main thread only.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/XInterfaceIds.h"
#include "xbase/XUnit.h"
#include "xbase/sigslot.h"

class QorClass;
struct QorClassRegistrar;

// Told when a class has been initialised.
class IQorClassObserver : public IXUnknown
{
public:
    virtual HRESULT OnClassInitialised(QorClass* pClass) = 0;
};
QOR_DECLARE_IID(IQorClassObserver, IID_IQorClassObserver);

// Links a class into the start-up list (reports a null class). A class
// already in one of the lists stays where it is: linking it again would cut
// that list.
void QorRegisterClass(QorClass* pClass);
// Takes the class out of the registry and its class-manager list.
void QorUnregisterClass(QorClass* pClass);

// Units register their classes with QorRegisterUnitClasses and
// QorRegisterAllUnitClasses (xbase/XUnit.h).
// Every class linked for a unit by QOR_IMPLEMENT_CLASS (static data).
const QorClassRegistrar* QorGetClassRegistrars();

// Finds an engine unit by name, ignoring letter case.
XUnit* QorFindUnit(const char* pszName);

// The engine's trace hook: does nothing.
void QorTrace(const char* pszFormat, ...);

typedef sigslot::signal1<const QorClass*, sigslot::single_threaded> QorClassSignal;

class QorClassManager
{
public:
    // Takes the start-up list over: registers classes with a GUID in the
    // central registry and puts them in front of the pending list. A class
    // set up before the engine started (created or initialised without
    // being registered) sits in a list already and is taken over there.
    static HRESULT Initialise();
    // Unregisters every class, disconnects the signal, drops the registry.
    static HRESULT Shutdown();
    // Exact, case-sensitive name; initialised list first, then pending.
    static QorClass* FindClass(const char* pszName);
    // Initialises pending classes until none is left.
    static void InitialiseAll();
    static bool IsListed(const QorClass* pClass);
    static QorClass* GetFirstClass() { return c_pFirstClass; }
    static QorClass* GetPendingClasses() { return c_pPending; }
    static QorClass* GetInitialisedClasses() { return c_pInitialised; }

    static void AddObserver(IQorClassObserver* pObserver);
    static void RemoveObserver(IQorClassObserver* pObserver);
    static void ClearObservers();
    static uint32_t GetObserverCount();
    static void NotifyClassInitialised(QorClass* pClass);

    // Emitted with every class after its initialisation.
    static QorClassSignal& ClassRegistered();

private:
    friend class QorClass;
    friend void QorRegisterClass(QorClass* pClass);
    friend void QorUnregisterClass(QorClass* pClass);
    static bool Unlink(QorClass** ppHead, QorClass* pClass);
    // Registers the class's GUID in the central registry and marks it taken
    // over.
    static void TakeOver(QorClass* pClass);
    static void DropTakeOver(QorClass* pClass);
    // A class QorClass::Initialise has just linked into the initialised
    // list: taken over at once while the engine runs, else at its start.
    static void Adopt(QorClass* pClass);

    static QorClass* c_pFirstClass;
    static QorClass* c_pPending;
    static QorClass* c_pInitialised;
};
