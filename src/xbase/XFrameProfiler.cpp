/*
 * Records one frame's nested time brackets and single events into two heap arrays owned by the
 * profiler object. StartFrame only resets the counts, so the arrays are reused from frame to frame
 * and keep any size they have grown to. A stack holds the array index of each open bracket, from
 * which EndBracket finds the record to close. Readers must take the records before the next
 * StartFrame, after which they are overwritten.
 */
#include "xbase/XFrameProfiler.h"

#include <cstdlib>

#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

XFrameProfiler* XFrameProfiler::c_pTheInstance = nullptr;

int64_t XFrameProfiler::ReadCounter()
{
    return static_cast<int64_t>(QorGetTicks());
}

XFrameProfiler::XFrameProfiler()
    : m_FrameStart(0),
      m_FrameEnd(0),
      m_pBrackets(nullptr),
      m_pEvents(nullptr),
      m_uNumBrackets(0),
      m_uNumEvents(0),
      m_uBracketDepth(0),
      m_BracketStack{},
      m_uMaxBrackets(1),
      m_uMaxEvents(1),
      m_uProfilingDisabledCount(0)
{
    QOR_ASSERT(c_pTheInstance == 0 && "There should only ever be one frame profiler");
    c_pTheInstance = this;
    m_pBrackets = static_cast<Bracket*>(std::calloc(m_uMaxBrackets, sizeof(Bracket)));
    m_pEvents = static_cast<Event*>(std::calloc(m_uMaxEvents, sizeof(Event)));
}

XFrameProfiler::~XFrameProfiler()
{
    QOR_ASSERT(c_pTheInstance == this);
    c_pTheInstance = nullptr;
    std::free(m_pBrackets);
    std::free(m_pEvents);
}

void XFrameProfiler::StartFrame()
{
    m_FrameStart = ReadCounter();
    m_FrameEnd = 0;
    m_uNumBrackets = 0;
    m_uNumEvents = 0;
    // Brackets still open are abandoned with the old frame: an EndBracket that arrives before any
    // new StartBracket finds depth 0 and does nothing.
    m_uBracketDepth = 0;
}

void XFrameProfiler::EndFrame()
{
    m_FrameEnd = ReadCounter();
}

void XFrameProfiler::StartBracket(const char* pszName)
{
    // The array grows before the depth and enable checks, so a full array is
    // doubled even by a call that is then ignored.
    if (m_uNumBrackets >= m_uMaxBrackets)
    {
        // Growing moves the records, so a pointer taken earlier from GetBrackets is dangling
        // afterwards. The open-bracket stack holds indices and stays valid.
        Bracket* pGrown = static_cast<Bracket*>(std::calloc(m_uMaxBrackets * 2, sizeof(Bracket)));
        QorMemcpy(pGrown, m_pBrackets, m_uMaxBrackets * sizeof(Bracket));
        std::free(m_pBrackets);
        m_pBrackets = pGrown;
        m_uMaxBrackets *= 2;
    }
    if (m_uBracketDepth >= kMaxBracketDepth)
        return;
    if (m_uProfilingDisabledCount > 0)
        return;

    m_BracketStack[m_uBracketDepth] = m_uNumBrackets;
    Bracket& rBracket = m_pBrackets[m_uNumBrackets++];
    rBracket.m_pszName = pszName;
    rBracket.m_uDepth = m_uBracketDepth++;
    rBracket.m_End = 0;
    // Read last, so the bookkeeping above falls outside the bracket.
    rBracket.m_Start = ReadCounter();
}

void XFrameProfiler::EndBracket(const char* pszName)
{
    // Read first, so the bookkeeping below falls outside the bracket.
    const int64_t now = ReadCounter();
    if (m_uProfilingDisabledCount > 0 || m_uBracketDepth == 0)
        return;

    // With A open (index 0) and B inside it (index 1) the stack is {0, 1} and the depth 2. Ending
    // B lowers the depth to 1 and closes record 1; a bracket C started next gets index 2 in the
    // same stack slot.
    --m_uBracketDepth;
    Bracket& rBracket = m_pBrackets[m_BracketStack[m_uBracketDepth]];
    rBracket.m_End = now;
    // The bracket stays closed either way; a mismatch means the caller's
    // Start/End pairs are crossed.
    const bool bSame = rBracket.m_pszName == pszName ||
                       (rBracket.m_pszName && pszName && QorStrcmp(rBracket.m_pszName, pszName) == 0);
    QOR_CHECK(bSame, "rBracket.m_pszName == pszName || QorStrcmp( rBracket.m_pszName, pszName ) == 0");
}

void XFrameProfiler::AddEvent(const char* pszName)
{
    // Events do not grow their array as brackets do: one that finds it full is dropped.
    if (m_uNumEvents >= m_uMaxEvents)
        return;
    if (m_uProfilingDisabledCount > 0)
        return;

    Event& rEvent = m_pEvents[m_uNumEvents++];
    rEvent.m_Time = ReadCounter();
    rEvent.m_pszName = pszName;
}

// After two disable calls the count is 2, so the first enable returns false and only the second
// returns true.
bool XFrameProfiler::EnableProfiling(bool bEnable)
{
    if (bEnable)
    {
        if (m_uProfilingDisabledCount > 0)
            --m_uProfilingDisabledCount;
        else
            QOR_ASSERT(m_uProfilingDisabledCount > 0 && "Attempted to enable profiling when it wasn't disabled");
    }
    else
    {
        ++m_uProfilingDisabledCount;
    }
    return m_uProfilingDisabledCount == 0;
}
