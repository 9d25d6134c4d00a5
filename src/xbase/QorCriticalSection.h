// Named critical sections: a process-wide pool of reference-counted recursive
// locks shared by name.
//
// Code that must share a lock with other code without handing a pointer about
// acquires it by name; every holder of the same name gets the same lock.
// Acquiring and releasing names is serialised by one global lock; entering
// and leaving a section is not.
#pragma once

#include <cstdint>
#include <pthread.h>

// A name holds at most kMaxCriticalSectionNameLength - 1 characters.
constexpr int kMaxCriticalSectionNameLength = 16;
constexpr int kMaxCriticalSections = 32;

// One pool record. The lock is the first member, so a record's address is the
// lock's address. Records live in a fixed class-static pool and never move,
// so a record's slot index follows from its address.
class QorCriticalSectionImpl
{
public:
    explicit QorCriticalSectionImpl(const char* pName) noexcept;
    ~QorCriticalSectionImpl();
    QorCriticalSectionImpl(const QorCriticalSectionImpl&) = delete;
    QorCriticalSectionImpl& operator=(const QorCriticalSectionImpl&) = delete;

    void AddRef() { ++m_uRefCount; }
    // Drops one reference; the last one destroys the record and frees its slot.
    void Release();

    // Records come from the pool, never from the heap. Returns null when all
    // slots are in use (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pRecord) noexcept;

    pthread_mutex_t m_Section;
    char m_szName[kMaxCriticalSectionNameLength];
    uint8_t m_uRefCount;

    static bool c_pInstanceUsed[kMaxCriticalSections];
};

// The handle a holder keeps: one pointer to its record, null when empty.
class QorCriticalSection
{
public:
    QorCriticalSection() = default;
    explicit QorCriticalSection(const char* pName) { Acquire(pName); }
    ~QorCriticalSection();
    QorCriticalSection(const QorCriticalSection&) = delete;
    QorCriticalSection& operator=(const QorCriticalSection&) = delete;

    // Points the handle at the record of that name, creating it when no held
    // record has the name. When the pool is full the handle stays empty.
    void Acquire(const char* pName);
    // Drops the handle's reference and empties the handle.
    void Release();

    // Recursive on one thread: every Enter is matched by a Leave.
    void Enter();
    void Leave();

    bool IsEmpty() const { return m_pImpl == nullptr; }
    // The pool slot of the held record, -1 when empty.
    int GetSlot() const;
    // The number of handles holding the record, 0 when empty.
    unsigned GetRefCount() const;

private:
    QorCriticalSectionImpl* m_pImpl = nullptr;
};
