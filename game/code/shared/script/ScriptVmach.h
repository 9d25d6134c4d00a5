// One script machine: the fibre-private state that runs a module's code
// (its value stack, its copy of the statics, the atomic depth and the
// instruction pointer). The module's code, globals, texts and event table
// stay shared. Runs a bounded number of instructions at a time; any fault
// ends the machine with a logged failure and never the process.
#pragma once

#include <cstdint>
#include <vector>

#include "script/ScriptStack.h"
#include "script/ScriptValue.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Script
{
class Chunk;
class Store;

class Vmach
{
public:
    // Called by the breakpoint instruction when set; without it the
    // instruction does nothing.
    typedef void (*Tracer)(Vmach& machine);
    static void SetTracer(Tracer pfnTracer);
    // Whether the loop may take its fast paths for common cases (on unless
    // switched off). Both ways give the same results, state and reports;
    // tests run programs both ways to show it.
    static void SetFastPaths(bool bOn);
    // Instructions an atomic section may run past the end of the count
    // before the machine is failed: a section that never ends would hang
    // the game. A host that runs untrusted modules by the thousand (a fuzz
    // program) sets a smaller figure; Script::Init restores the default.
    static constexpr uint32_t kDefaultAtomicOverrun = 1u << 22;
    static void SetAtomicOverrun(uint32_t nInstructions);
    static uint32_t GetAtomicOverrun();

    Vmach(Chunk* pChunk, Store* pStore);
    virtual ~Vmach() = default;
    Vmach(const Vmach&) = delete;
    Vmach& operator=(const Vmach&) = delete;

    // Runs up to nBudget instructions (more inside an atomic section).
    HRESULT Exec(uint32_t nBudget);
    // Runs every event entry of the module with that key to completion,
    // putting the instruction pointer back after each. A handler that has
    // not ended after nBudget instructions is stopped, reported and failed.
    HRESULT CallExport(uint32_t nKey, uint32_t nBudget = 0xFFFFFFFFu);

    // recode, instruction offset, statics, stack.
    HRESULT Save(StreamWriter& writer) const;
    // Refuses an instruction offset outside the code, reported as the
    // snapshot being out of step with the loaded modules.
    HRESULT Load(StreamReader& reader);

    Chunk* GetChunk() const { return m_pChunk; }
    bool IsRunning() const { return m_pIp != nullptr; }
    // The instruction pointer as a word offset (0xFFFFFFFF when finished).
    uint32_t GetOffset() const;
    // Ends the current run after this instruction and finishes the machine.
    void Stop()
    {
        m_pIp = nullptr;
        m_Ic = 0;
    }
    // Ends the current run after this instruction.
    void ClearCount()
    {
        m_Ic = 0;
        m_bYielded = true;
    }
    uint32_t GetAtomic() const { return m_nAtomic; }
    Stack& GetStack() { return m_Stack; }
    std::vector<Value>& Statics() { return m_Statics; }

private:
    HRESULT Step(uint32_t nOp);
    bool Operand(uint32_t* pWord, uint32_t* pIndex);
    HRESULT Jump(uint32_t nOffset, const char* pszName, const char* pszReason);
    HRESULT DoThrow();
    HRESULT CallNative();
    HRESULT Operator(uint32_t nOp);
    uint32_t Generic(uint32_t nOp);

    Store* m_pStore;
    Chunk* m_pChunk;
    Stack m_Stack;
    std::vector<Value> m_Statics;
    uint32_t m_nAtomic = 0;
    const uint32_t* m_pIp = nullptr;
    uint32_t m_Ic = 0;
    // Whether the run ended itself before its count ran out (a yield, a
    // sleep): an event handler that did not has spent its budget.
    bool m_bYielded = false;
};
} // namespace Script
