/*
 * Collects formatted error messages in a bounded, process-wide spool and hands them back singly or
 * joined into one text. ReportV decides by level whether a message is stored, and readers receive
 * copies made under the spool's mutex. InitReport and TermReport nest by a reference count, and
 * only the outermost pair empties the spool.
 */
#include "script/ScriptReport.h"

#include <mutex>
#include <string>

#include "script/ScriptNumber.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
// The spool: 63 messages, then the marker line in the 64th place. Reports
// come from the main thread and, through the datum layer, from the platform
// target on the switch's worker: one mutex keeps the lines whole.
struct Spool
{
    std::mutex lock;
    int32_t nRefs = 0;
    uint32_t nCount = 0;
    bool bRecording = false;
    XString aLines[Script::kReportMaxLines];

    // The caller must hold the lock. Only the first nCount lines can contain text, so the rest are
    // left alone.
    void Clear()
    {
        for (uint32_t i = 0; i < nCount; ++i)
            aLines[i] = XString();
        nCount = 0;
    }
};

Spool& TheSpool()
{
    static Spool s_Spool;
    return s_Spool;
}

constexpr uint32_t kLineSize = 1024;
} // namespace

namespace Script
{
void InitReport()
{
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.nRefs++ == 0)
        s.Clear();
}

void TermReport()
{
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    // A surplus call is ignored, so the count cannot go negative.
    if (s.nRefs == 0)
        return;
    if (--s.nRefs == 0)
        s.Clear();
}

void ReportV(int32_t nLevel, const char* pszFormat, va_list args)
{
    // Formatting happens before the lock is taken, on the caller's stack; text beyond 1023
    // characters is cut off.
    char szLine[kLineSize];
    szLine[0] = 0;
    Number::FormatV(szLine, sizeof(szLine), pszFormat, args);
    szLine[kLineSize - 1] = 0;
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    // A continuation line belongs to the message before it.
    if (nLevel <= 3)
        s.bRecording = true;
    else if (nLevel > 4)
        s.bRecording = false;
    // Level 4 inherits the last decision: of the levels 2, 4, 6, 4 the first two messages are
    // stored and the last two dropped.
    if (!s.bRecording || s.nCount >= kReportMaxLines)
        return;
    s.aLines[s.nCount++] = szLine;
    // The marker follows the 63rd message under the same lock, so the count goes from 62 straight
    // to 64.
    if (s.nCount == kReportMaxLines - 1)
        s.aLines[s.nCount++] = "Too many errors. Stopped recording\n";
}

void Report(int32_t nLevel, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    ReportV(nLevel, pszFormat, args);
    va_end(args);
}

uint32_t GetReportCount()
{
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.nCount;
}

bool IsReportFull() { return GetReportCount() == kReportMaxLines; }

XString GetReportLine(uint32_t nIndex)
{
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reads nCount directly, because GetReportCount would lock the same non-recursive mutex again.
    if (!QOR_CHECK(nIndex < s.nCount, "Index < g_Count"))
        return XString();
    return s.aLines[nIndex];
}

XString GetReportsSince(uint32_t nFrom)
{
    Spool& s = TheSpool();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string text;
    // nFrom is a count taken earlier; if nothing was added since, the result is empty.
    for (uint32_t i = nFrom; i < s.nCount; ++i)
    {
        std::string line = static_cast<const char*>(s.aLines[i]);
        // "Reader : *** FAILURE ***\n\t...reason\n": the reason alone.
        const size_t nBanner = line.find("*** ");
        const size_t nBody = line.find("\n\t...");
        if (nBanner != std::string::npos && nBody != std::string::npos && nBanner < nBody)
            line.erase(0, nBody + 5);
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        for (size_t at = line.find("\n\t..."); at != std::string::npos; at = line.find("\n\t...", at))
            line.replace(at, 5, "; ");
        for (char& c : line)
            if (c == '\n' || c == '\t')
                c = ' ';
        if (line.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return XString(text.c_str());
}
} // namespace Script
