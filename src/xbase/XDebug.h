// The assertion reporter and the address test.
//
// An assertion reports a broken expectation and lets execution continue: it
// never stops or unwinds the program. The report is formatted on the
// reporter's stack and sent to no output.
#pragma once

#include <cstddef>

// Reports a failed assertion and returns. A report requested while another is
// being formatted traps into the debugger (only when one is attached).
void QorAssertFailed(const char* pszFile, int nLine, const char* pszExpression);

// True when pPtr is not null and nBytes from it can be read (and written when
// bWrite is set).
bool QorIsValidAddress(const void* pPtr, size_t nBytes, bool bWrite);

// Evaluates the expression once; when it is false, reports it and carries on.
#define QOR_ASSERT(expr)                                              \
    do {                                                              \
        if (!(expr)) QorAssertFailed(__FILE__, __LINE__, #expr);      \
    } while (0)

// Test hook: an observer that sees every formatted report ("ASSERT(%s) :
// Line=%d, File=%s"). Production code never installs one, so reports go
// nowhere. Returns the previous observer.
typedef void (*QorAssertObserver)(const char* pszReport, const char* pszExpression);
QorAssertObserver QorSetAssertObserver(QorAssertObserver pfnObserver);
