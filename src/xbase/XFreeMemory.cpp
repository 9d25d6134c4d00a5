#include "xbase/XFreeMemory.h"

// Any C library header says which library this is (__GLIBC__).
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void QorReleaseFreeMemory()
{
#if defined(__GLIBC__)
    // Pad 0: keep nothing spare at the heap's top either; the next
    // allocations take it back from the system as they need it.
    malloc_trim(0);
#endif
}
