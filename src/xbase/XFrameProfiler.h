// The frame profiler: named, nested time brackets and single named events
// recorded for one frame at a time, stamped with the high-resolution counter.
//
// There is at most one profiler in the process. It records only while its
// disabled count is 0, so nested disable requests compose. Names are kept by
// pointer, never copied: they must outlive the frame (string constants).
// The bracket and event calls allocate nothing on the common path.
#pragma once

#include <cstdint>

class XFrameProfiler
{
public:
    static constexpr uint32_t kMaxBracketDepth = 256;

    struct Bracket
    {
        int64_t m_Start;       // counter value when the bracket opened
        int64_t m_End;         // counter value when it closed, 0 while open
        uint32_t m_uDepth;     // brackets open when it started (0: outermost)
        const char* m_pszName; // the caller's name, held by pointer
    };

    struct Event
    {
        int64_t m_Time;
        const char* m_pszName;
    };

    XFrameProfiler();
    ~XFrameProfiler();
    XFrameProfiler(const XFrameProfiler&) = delete;
    XFrameProfiler& operator=(const XFrameProfiler&) = delete;

    // The one profiler, or null.
    static XFrameProfiler* GetInstance() { return c_pTheInstance; }

    // The counter the records are stamped with: the engine's tick count
    // (QorGetTicks; QorTicksToMicroseconds converts intervals).
    static int64_t ReadCounter();

    // Starts a frame, discarding the previous frame's records.
    void StartFrame();
    void EndFrame();

    void StartBracket(const char* pszName);
    // Closes the innermost open bracket; pszName should match its name.
    void EndBracket(const char* pszName);
    void AddEvent(const char* pszName);

    // false disables (counts up), true re-enables (counts down). Returns true
    // when profiling is now active.
    bool EnableProfiling(bool bEnable);
    bool IsProfilingEnabled() const { return m_uProfilingDisabledCount == 0; }

    // Readers for whoever sends the frame to a profiling client.
    int64_t GetFrameStart() const { return m_FrameStart; }
    int64_t GetFrameEnd() const { return m_FrameEnd; }
    uint32_t GetNumBrackets() const { return m_uNumBrackets; }
    uint32_t GetNumEvents() const { return m_uNumEvents; }
    uint32_t GetBracketDepth() const { return m_uBracketDepth; }
    uint32_t GetMaxBrackets() const { return m_uMaxBrackets; }
    uint32_t GetMaxEvents() const { return m_uMaxEvents; }
    const Bracket* GetBrackets() const { return m_pBrackets; }
    const Event* GetEvents() const { return m_pEvents; }

private:
    int64_t m_FrameStart;
    int64_t m_FrameEnd;
    Bracket* m_pBrackets;
    Event* m_pEvents;
    uint32_t m_uNumBrackets;
    uint32_t m_uNumEvents;
    uint32_t m_uBracketDepth;
    uint32_t m_BracketStack[kMaxBracketDepth]; // open brackets, innermost last
    uint32_t m_uMaxBrackets;
    uint32_t m_uMaxEvents;
    uint32_t m_uProfilingDisabledCount;

    static XFrameProfiler* c_pTheInstance;
};
