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

// True when a debugger traces the process.
bool QorIsDebuggerAttached();

// True when pPtr is not null and nBytes from it can be read (and written when
// bWrite is set).
bool QorIsValidAddress(const void* pPtr, size_t nBytes, bool bWrite);

// Evaluates the expression once; when it is false, reports it and carries on.
#define QOR_ASSERT(expr)                                              \
    do {                                                              \
        if (!(expr)) QorAssertFailed(__FILE__, __LINE__, #expr);      \
    } while (0)

// Reports a fixed text when the condition is false, carries on, and yields
// the condition, so a check and its way out read as one line:
//
//     if (!QOR_CHECK(nIndex < nCount, "nIndex < nCount"))
//         return E_INVALIDARG;
//
// The text is a fixed report string, not the stringified condition: logs,
// observers and tests match reports by their text, and a report keeps its
// text when the code around it changes (several texts name what the check
// means rather than the variables the code tests today). It must be a string
// literal.
#define QOR_CHECK(cond, text) QorCheck(static_cast<bool>(cond), __FILE__, __LINE__, "" text)

// As QOR_CHECK, for a report whose text is chosen or made at run time (a
// table's entry, a composed line); the text is copied into the report.
//
//     QOR_CHECK_TEXT(pTexture != nullptr, pszMissingTexture);
#define QOR_CHECK_TEXT(cond, pszText) QorCheck(static_cast<bool>(cond), __FILE__, __LINE__, (pszText))

inline bool QorCheck(bool bCondition, const char* pszFile, int nLine, const char* pszText)
{
    if (!bCondition)
        QorAssertFailed(pszFile, nLine, pszText);
    return bCondition;
}

// Test hook: an observer that sees every formatted report ("ASSERT(%s) :
// Line=%d, File=%s"). Production code never installs one, so reports go
// nowhere. Returns the previous observer.
typedef void (*QorAssertObserver)(const char* pszReport, const char* pszExpression);
QorAssertObserver QorSetAssertObserver(QorAssertObserver pfnObserver);
