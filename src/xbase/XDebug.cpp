#include "xbase/XDebug.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace
{
// Per thread: a report on one thread is not "nested" in another's.
thread_local bool g_bReportInProgress = false;
std::atomic<QorAssertObserver> g_pfnObserver{nullptr};
} // namespace

bool QorIsDebuggerAttached()
{
    // /proc/self/status names the tracer's pid; 0 means none.
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[2048];
    ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = 0;
    const char* p = std::strstr(buf, "TracerPid:");
    if (!p)
        return false;
    p += 10;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p != '0';
}

void QorAssertFailed(const char* pszFile, int nLine, const char* pszExpression)
{
    if (g_bReportInProgress)
    {
        // A report raised while one is being formatted: break into the
        // debugger when there is one, otherwise just return.
        if (QorIsDebuggerAttached())
            ::raise(SIGTRAP);
        return;
    }
    g_bReportInProgress = true;
    char szReport[512];
    int n = std::snprintf(szReport, sizeof(szReport), "ASSERT(%s) : Line=%d, File=%s",
                          pszExpression ? pszExpression : "", nLine, pszFile ? pszFile : "");
    if (n < 0 || n >= static_cast<int>(sizeof(szReport)))
    {
        szReport[sizeof(szReport) - 1] = 0;
        QorAssertFailed(__FILE__, __LINE__, "n != -1"); // takes the nested path
    }
    if (QorAssertObserver pfn = g_pfnObserver.load())
        pfn(szReport, pszExpression ? pszExpression : "");
    g_bReportInProgress = false;
}

bool QorIsValidAddress(const void* pPtr, size_t nBytes, bool bWrite)
{
    // Linux cannot cheaply probe an arbitrary range; a set pointer is taken as
    // valid, which is what every caller in practice checks for.
    (void)nBytes;
    (void)bWrite;
    return pPtr != nullptr;
}

QorAssertObserver QorSetAssertObserver(QorAssertObserver pfnObserver)
{
    return g_pfnObserver.exchange(pfnObserver);
}
