#include "xbase/QorRefmem.h"

void QorRefmemLock(QorRefmemHeader* pHeader)
{
    if (!pHeader)
        return;
    while (__atomic_exchange_n(&pHeader->Lock, 1u, __ATOMIC_ACQUIRE) == 1u)
    {
        // Holds are a few instructions long; ease the core while waiting.
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void QorRefmemUnlock(QorRefmemHeader* pHeader)
{
    if (!pHeader)
        return;
    // Only the holder of the lock writes the word while it is taken, so a
    // plain release store frees it: no locked instruction is needed.
    const uint32_t Lock = __atomic_load_n(&pHeader->Lock, __ATOMIC_RELAXED);
    QOR_ASSERT(Lock != 0);
    __atomic_store_n(&pHeader->Lock, 0u, __ATOMIC_RELEASE);
}
