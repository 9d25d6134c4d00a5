// The operand stack of one script machine: a growable array of values with
// the top (sp), the base of the current call frame (bp) and the base of the
// innermost exception block (ep). Frames and exception blocks save their
// bases in the stack itself as slot indices (unsigned values), so they
// survive a move of the array. While a native function runs, the top values
// are its arguments, found by the hashes of their names.
//
// Invariants: head <= bp <= sp, head <= ep <= sp; slots from head to sp
// hold values, slots above sp are uninitialised.
#pragma once

#include <cstdint>

#include "script/ScriptValue.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Script
{
class Stack
{
public:
    // Slots a stack may grow to (and a snapshot may ask for).
    static constexpr uint32_t kMaxSlots = 1u << 20;

    Stack() = default;
    ~Stack();
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    // Grows the capacity by n slots; cursors keep their indices. The
    // storage behind it may be larger (it grows geometrically).
    HRESULT Reserve(uint32_t nSize);
    // Pushes n uninitialised values.
    HRESULT AddSp(uint32_t nCount);
    // Pops and clears n values; not below bp.
    HRESULT SubSp(uint32_t nCount);

    // Pushes a copy; a method (directly or behind references) is asserted.
    HRESULT Push(const Value& value);
    HRESULT Push(int32_t nValue);
    HRESULT Push(uint32_t nValue);
    HRESULT Push(bool bValue);
    HRESULT Push(float fValue);
    // Pushes a copy of the slot bp + offset.
    HRESULT PushLocal(int32_t nOffset);

    // Moves the top value into the destination (through its references).
    HRESULT Pop(Value& destination);
    HRESULT Pop(int32_t* pValue);
    HRESULT Pop(uint32_t* pValue);
    HRESULT Pop(bool* pValue);
    HRESULT Pop(float* pValue);
    // Assigns the top value into the slot bp + offset and pops it.
    HRESULT PopLocal(int32_t nOffset);

    HRESULT EnterBp();
    HRESULT LeaveBp();
    HRESULT EnterEp();
    HRESULT LeaveEp();

    // The names of the arguments of the native call in progress (null, 0
    // after it). A second set over a first is asserted.
    void SetNames(const uint32_t* pNames, uint32_t nCount);
    // A reference to the argument of that name hash, or an uninitialised
    // value after a report.
    Value operator[](uint32_t nHash);

    // The snapshot form: capacity, top, frame base, block base (u32 each),
    // then the values from head to top as value records.
    HRESULT Save(StreamWriter& writer) const;
    // Refuses a snapshot whose capacity is above kMaxSlots or whose cursors
    // do not lie within it (reported; the stack is left empty).
    HRESULT Load(StreamReader& reader);

    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetStorage() const { return m_nStorage; }
    uint32_t GetSp() const { return m_nSp; }
    uint32_t GetBp() const { return m_nBp; }
    uint32_t GetEp() const { return m_nEp; }
    // The slot at an index from head (below the top), or null.
    Value* GetSlot(uint32_t nIndex) { return nIndex < m_nSp ? &m_pHead[nIndex] : nullptr; }
    // The slots cleared since the last call: one instruction that drops a
    // deep stack (a block or frame left over many slots made by "AddSp")
    // clears each of them, and the machine counts that work.
    uint64_t TakeClearedSlots()
    {
        const uint64_t n = m_nClearedSlots;
        m_nClearedSlots = 0;
        return n;
    }

private:
    // The machine's fast paths work on the slots and the top directly.
    friend class Vmach;

    HRESULT Grow(uint32_t nSlots);
    void ClearFrom(uint32_t nFrom, uint32_t nTo);
    void Settle(uint32_t nOldSp);
    template <class T> HRESULT PopAs(T* pValue, HRESULT (Value::*pfnGet)(T*));

    Value* m_pHead = nullptr;
    // The capacity (what a snapshot records) and the slots allocated,
    // never fewer: every allocated slot holds a value.
    uint32_t m_nCapacity = 0;
    uint32_t m_nStorage = 0;
    uint32_t m_nSp = 0;
    uint32_t m_nBp = 0;
    uint32_t m_nEp = 0;
    const uint32_t* m_pNames = nullptr;
    uint32_t m_nCount = 0;
    uint64_t m_nClearedSlots = 0;
};
} // namespace Script
