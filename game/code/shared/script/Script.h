// The script host: the game's one door into the script system. Keeps the
// loaded modules by name, one machine per fibre, the global value store and
// the arena through which modules link; pumps every fibre once per 33 ms
// logical step, raises events by name hash, and saves and restores the
// whole script state inside data snapshots. Main (logic) thread only.
#pragma once

#include <cstdint>

#include "script/ScriptValue.h"
#include "xbase/XTypes.h"

class IXStream;
class StreamReader;
class StreamWriter;

namespace Script
{
class Store;

// Milliseconds of logical time one pump stands for, and the instructions
// each fibre may run in it.
constexpr uint32_t kPumpMilliseconds = 33;
constexpr uint32_t kPumpBudget = 1000;
// The instructions one event handler may run before it is stopped as a
// runaway (far above what any real handler needs).
constexpr uint32_t kDefaultEventBudget = 10000000;

HRESULT Init();
void Term();
bool IsInitialised();

// Loads "<name>.lef" (or takes another reference on a loaded module).
HRESULT Load(const char* pszName);
// Registers a module read from the stream under the name.
HRESULT LoadChunk(const char* pszName, StreamReader& reader);
HRESULT Free(const char* pszName);

HRESULT Exec(const char* pszName, uint32_t* pnFibre);
HRESULT KillFibre(uint32_t nFibre);
HRESULT SetDelay(uint32_t nFibre, uint32_t nMilliseconds);
HRESULT Suspend(uint32_t nFibre);
HRESULT Resume(uint32_t nFibre);
uint32_t CurrentFibre();
bool IsFibreAlive(uint32_t nFibre);

void Pump();
// Raises an event in every running script. Raised from inside a running
// script (by a native), the event is queued and delivered once that run
// has ended. Fails when a handler failed, or ran past the event budget
// (stopped, and logged with its event and module).
HRESULT Call(uint32_t nHash);
HRESULT Call(const char* pszName);
Value FindGlobal(uint32_t nHash);
// The instruction budget of one event handler run (at least 1).
void SetEventBudget(uint32_t nBudget);
uint32_t GetEventBudget();

// The script state inside a data snapshot.
HRESULT Save(StreamWriter& writer);
HRESULT Load(StreamReader& reader);

// Inspection for tests and tools.
Store* GetStore();
uint32_t GetScriptCount();
uint32_t GetMachineCount();
// The reference count of a loaded module (0 when it is not loaded).
uint32_t GetScriptRefs(const char* pszName);
// A digest of the whole script state: store values, machines, stacks.
void HashState(uint8_t aDigest[24]);
} // namespace Script
