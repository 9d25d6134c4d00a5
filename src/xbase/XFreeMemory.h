// Hands the pages of freed heap memory back to the system. The allocator
// keeps what a program frees for its next requests; after a match or an
// editor session, which free tens of megabytes in pieces of every size,
// those pieces stay resident between the blocks still in use, and the
// program's resident size creeps up from one match to the next although
// what it holds does not. Called where such a stretch of work has just
// ended; the memory still in use is untouched.
#pragma once

// Returns the free pages to the system where the allocator allows it (a
// no-op where it does not, such as under a sanitizer's allocator).
void QorReleaseFreeMemory();
