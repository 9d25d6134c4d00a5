// Call stacks: capture the return addresses of the current stack, and turn
// captured stacks or single code addresses into readable lines (undecorated
// symbol and offset), appended to a string or written to a text stream.
//
// Symbols come from the dynamic symbol table: a program names its own
// functions only when it exports them (linked with -rdynamic); functions
// with internal linkage never have a name here.
//
// Capturing needs nothing beyond the C library. Writing needs the symbol
// functions, which are looked up at run time by name, so the program runs
// (and captures) without them; the writers then fail with E_FAIL.
#pragma once

#include <cstdint>
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class XTextStream;

constexpr uint32_t kMaxCallStackFrames = 15;

struct QorCallStack
{
    uint32_t m_nFrames;                      // valid entries, 0 to 15
    uintptr_t m_Frames[kMaxCallStackFrames]; // code addresses, innermost first

    // Captures the caller's stack (skip 0: the first address lies in the
    // routine that called Capture). Returns 0.
    uint32_t Capture(uint32_t nSkip);
};

// Stores up to 15 return addresses of the current stack, innermost first.
// With skip 0 the first address stored is the return address of the routine
// that called this function (a location in that routine's caller); each unit
// of skip drops one more frame from the inside. Returns the number stored.
uint32_t QorCaptureCallStack(uintptr_t* pFrames, uint32_t nSkip);

// One line per frame, each "<symbol>+0x<offset>\r\n", "<symbol>\r\n" at a
// symbol's first byte, or "0x<address>\r\n" when no symbol is known; a
// frame whose source line the program's debug information gives starts with
// "<file>(<line>):", as a compiler message does. The
// lines are appended to strOut under a process-wide lock, so the lines of two
// stacks written at once do not interleave. Returns 0, or E_FAIL with nothing
// appended when symbols are unavailable.
HRESULT QorFormatCallStack(const QorCallStack& stack, XString& strOut);
// The symbol line for one address (no file part), without the lock.
HRESULT QorFormatCodeAddress(XString& strOut, uintptr_t uAddress);
// Captures the caller's stack and formats it.
HRESULT QorFormatCurrentCallStack(XString& strOut);

// The same lines written to a text stream (through its string output, so an
// escaping stream escapes them). A whole stack is written under the lock
// that keeps two stacks from interleaving. Each returns 0, or E_FAIL with
// nothing written when symbols are unavailable.
HRESULT QorWriteCallStack(const QorCallStack& stack, XTextStream& out);
// A single address always gets its symbol line (never the file part),
// whatever the stream's options say.
HRESULT QorWriteCodeAddress(XTextStream& out, uintptr_t uAddress);
// Captures the caller's stack and writes it: the first line is a location
// in the routine that called this function.
HRESULT QorWriteCurrentCallStack(XTextStream& out);

// Internal: finds the symbol functions (once they are all found they stay
// found; while any is missing every call looks again), and readies the
// symbol handler.
bool QorLoadImageHelp();
bool QorInitSymbols();

// Test hook: replaces the run-time lookup of the symbol functions by name
// (null restores the dynamic linker's) and forgets what was found, so the
// next writer looks them up again.
typedef void* (*QorSymbolLookup)(const char* pszName);
void QorSetSymbolLookup(QorSymbolLookup pfnLookup);
