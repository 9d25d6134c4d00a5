#include "xbase/QorCallStack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(QOR_HAVE_BACKTRACE)
#include <backtrace.h>
#endif

#include "xbase/StandardWrappers.h"
#include "xbase/XTextStream.h"

namespace
{
// dladdr and the C++ ABI's demangler, found by name at run time.
typedef int (*DladdrFn)(const void*, Dl_info*);
typedef char* (*DemangleFn)(const char*, char*, size_t*, int*);

void* DefaultLookup(const char* pszName)
{
    return dlsym(RTLD_DEFAULT, pszName);
}

// Process-wide state, zero at load. Once found, the functions are kept for
// the life of the process.
struct SymbolState
{
    QorSymbolLookup pfnLookup = DefaultLookup;
    bool bImageHelp = false;
    bool bSymbols = false;
    DladdrFn pfnDladdr = nullptr;
    DemangleFn pfnDemangle = nullptr;
};

SymbolState& State()
{
    static SymbolState s_State;
    return s_State;
}

// Keeps whole stacks together when several threads write them.
std::mutex& WriteLock()
{
    static std::mutex s_Lock;
    return s_Lock;
}

// The text for one address: the undecorated symbol and the offset into it,
// or the bare address.
void FormatAddressText(char* pszText, uint32_t nSize, uintptr_t uAddress)
{
    const SymbolState& s = State();
    Dl_info info = {};
    if (s.pfnDladdr(reinterpret_cast<const void*>(uAddress), &info) != 0 && info.dli_sname && info.dli_saddr)
    {
        int status = -1;
        char* pszDemangled = s.pfnDemangle(info.dli_sname, nullptr, nullptr, &status);
        const char* pszName = (status == 0 && pszDemangled) ? pszDemangled : info.dli_sname;
        const unsigned long long uDisplacement = uAddress - reinterpret_cast<uintptr_t>(info.dli_saddr);
        int n = uDisplacement != 0 ? QorSnprintf(pszText, nSize, "%s+0x%08llX", pszName, uDisplacement)
                                   : QorSnprintf(pszText, nSize, "%s", pszName);
        QOR_ASSERT(n != -1);
        std::free(pszDemangled);
        return;
    }
    int n = QorSnprintf(pszText, nSize, "0x%08llX", static_cast<unsigned long long>(uAddress));
    QOR_ASSERT(n != -1);
}
// The source file and line of an address, from the program's debug
// information when the build has a reader for it and the address has any.
struct SourceLine
{
    const char* pszFile = nullptr; // lives as long as the process
    int nLine = 0;
};

#if defined(QOR_HAVE_BACKTRACE)
backtrace_state* DebugInfo()
{
    // One reader for the process, made on first use and kept: it caches
    // what it has parsed. Errors (no debug information) only mean no lines.
    static backtrace_state* s_pState = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return s_pState;
}

// Called for each function inlined at the address, innermost first, then
// for the function that holds the code: the last call is the location in
// the function whose symbol the line names.
int TakeOutermostLine(void* pData, uintptr_t, const char* pszFile, int nLine, const char*)
{
    if (pszFile && nLine > 0)
    {
        SourceLine* pLine = static_cast<SourceLine*>(pData);
        pLine->pszFile = pszFile;
        pLine->nLine = nLine;
    }
    return 0;
}

void IgnoreError(void*, const char*, int) {}
#endif

SourceLine FindSourceLine(uintptr_t uAddress)
{
    SourceLine line;
#if defined(QOR_HAVE_BACKTRACE)
    // Only an address inside a loaded module has a line: the debug
    // information of a fixed-address program also lists code the linker
    // discarded, at addresses from zero, where a stray frame would find a
    // line of some unrelated header.
    const SymbolState& s = State();
    Dl_info info = {};
    if (!s.pfnDladdr || s.pfnDladdr(reinterpret_cast<const void*>(uAddress), &info) == 0)
        return line;
    if (backtrace_state* pState = DebugInfo())
        backtrace_pcinfo(pState, uAddress, TakeOutermostLine, IgnoreError, &line);
#else
    (void)uAddress;
#endif
    return line;
}
} // namespace

bool QorLoadImageHelp()
{
    SymbolState& s = State();
    if (s.bImageHelp)
        return true;
    // Each entry point is kept as found; the first missing one ends the try,
    // and a later call tries again.
    s.pfnDladdr = reinterpret_cast<DladdrFn>(s.pfnLookup("dladdr"));
    if (!s.pfnDladdr)
        return false;
    s.pfnDemangle = reinterpret_cast<DemangleFn>(s.pfnLookup("__cxa_demangle"));
    if (!s.pfnDemangle)
        return false;
    s.bImageHelp = true;
    return true;
}

bool QorInitSymbols()
{
    SymbolState& s = State();
    if (s.bSymbols)
        return true;
    if (!QorLoadImageHelp())
        return false;
    // The dynamic linker already knows every loaded module and its exported
    // symbols; there is no search path to set up.
    s.bSymbols = true;
    return true;
}

void QorSetSymbolLookup(QorSymbolLookup pfnLookup)
{
    SymbolState& s = State();
    s = SymbolState();
    s.pfnLookup = pfnLookup ? pfnLookup : DefaultLookup;
}

__attribute__((noinline)) uint32_t QorCaptureCallStack(uintptr_t* pFrames, uint32_t nSkip)
{
    // The unwinder's list starts somewhere inside the C library (how many
    // entries lie before ours depends on the build), so find our own return
    // address in it: that is the location in our caller, always dropped;
    // skip 0 starts with the entry after it, a location in the caller's
    // caller.
    void* const pOwnReturn = __builtin_return_address(0);
    constexpr uint64_t kLead = 8; // room for the unwinder's own entries
    const uint64_t nWanted = kLead + 1 + static_cast<uint64_t>(nSkip) + kMaxCallStackFrames;
    constexpr int kLocal = 64;
    void* local[kLocal];
    std::vector<void*> heap;
    void** ppBuffer = local;
    int nBuffer = kLocal;
    if (nWanted > kLocal)
    {
        // A skip so large that the stack cannot be that deep gives nothing.
        if (nWanted > 1u << 20)
            return 0;
        heap.resize(static_cast<size_t>(nWanted));
        ppBuffer = heap.data();
        nBuffer = static_cast<int>(nWanted);
    }
    const int nDepth = backtrace(ppBuffer, nBuffer);
    int nOwn = 0;
    while (nOwn < nDepth && nOwn < static_cast<int>(kLead) && ppBuffer[nOwn] != pOwnReturn)
        ++nOwn;
    if (nOwn == nDepth || nOwn == static_cast<int>(kLead))
        return 0;

    uint32_t nStored = 0;
    for (uint64_t i = static_cast<uint64_t>(nOwn) + 1 + nSkip;
         i < static_cast<uint64_t>(nDepth) && nStored < kMaxCallStackFrames; ++i)
    {
        if (!ppBuffer[i])
            break;
        pFrames[nStored++] = reinterpret_cast<uintptr_t>(ppBuffer[i]);
    }
    return nStored;
}

__attribute__((noinline)) uint32_t QorCallStack::Capture(uint32_t nSkip)
{
    m_nFrames = QorCaptureCallStack(m_Frames, nSkip);
    return 0;
}

namespace
{
// The lines of a whole stack; the caller holds the write lock. A frame with
// source information starts with "file(line):", as a compiler message does,
// so an editor can jump to it.
void AppendStackLines(const QorCallStack& stack, XString& strOut)
{
    const uint32_t nFrames = stack.m_nFrames < kMaxCallStackFrames ? stack.m_nFrames : kMaxCallStackFrames;
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        const SourceLine line = FindSourceLine(stack.m_Frames[i]);
        if (line.pszFile)
        {
            char szLine[16];
            QorSnprintf(szLine, sizeof(szLine), "(%d):", line.nLine);
            strOut += line.pszFile;
            strOut += szLine;
        }
        char szText[512];
        FormatAddressText(szText, sizeof(szText), stack.m_Frames[i]);
        strOut += szText;
        strOut += "\r\n";
    }
}

// The line of one address (no lock: one line cannot interleave).
void AppendAddressLine(uintptr_t uAddress, XString& strOut)
{
    char szText[128];
    FormatAddressText(szText, sizeof(szText), uAddress);
    strOut += szText;
    strOut += "\r\n";
}
} // namespace

HRESULT QorFormatCallStack(const QorCallStack& stack, XString& strOut)
{
    if (!QorInitSymbols())
        return E_FAIL;
    std::lock_guard<std::mutex> lock(WriteLock());
    AppendStackLines(stack, strOut);
    return S_OK;
}

HRESULT QorFormatCodeAddress(XString& strOut, uintptr_t uAddress)
{
    if (!QorInitSymbols())
        return E_FAIL;
    AppendAddressLine(uAddress, strOut);
    return S_OK;
}

__attribute__((noinline)) HRESULT QorFormatCurrentCallStack(XString& strOut)
{
    // Captured here, so the first line is a location in our caller.
    QorCallStack stack = {};
    stack.m_nFrames = QorCaptureCallStack(stack.m_Frames, 0);
    const HRESULT hr = QorFormatCallStack(stack, strOut);
    return hr;
}

HRESULT QorWriteCallStack(const QorCallStack& stack, XTextStream& out)
{
    if (!QorInitSymbols())
        return E_FAIL;
    // The stream write stays under the lock too, so the lines of two
    // stacks written to one stream at once do not interleave.
    std::lock_guard<std::mutex> lock(WriteLock());
    XString text;
    AppendStackLines(stack, text);
    if (!text.IsEmpty())
        out << text;
    return S_OK;
}

HRESULT QorWriteCodeAddress(XTextStream& out, uintptr_t uAddress)
{
    if (!QorInitSymbols())
        return E_FAIL;
    XString text;
    AppendAddressLine(uAddress, text);
    out << text;
    return S_OK;
}

__attribute__((noinline)) HRESULT QorWriteCurrentCallStack(XTextStream& out)
{
    QorCallStack stack = {};
    stack.m_nFrames = QorCaptureCallStack(stack.m_Frames, 0);
    const HRESULT hr = QorWriteCallStack(stack, out);
    return hr;
}
