// The engine's process-wide rendering suspension and the count of engine
// activities running (render frames and the like). An activity checks the
// flag before it starts and brackets its work with the counter, so that
// code that suspends the engine can wait until nothing runs: the engine is
// suspended and idle when the flag is set and the counter is 0.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<bool> g_bEngineSuspended{false};
inline std::atomic<int32_t> g_nEngineActivityCount{0};

// Counts one running activity for its lifetime.
class QorEngineActivityScope
{
public:
    QorEngineActivityScope() { g_nEngineActivityCount.fetch_add(1); }
    ~QorEngineActivityScope() { g_nEngineActivityCount.fetch_sub(1); }
    QorEngineActivityScope(const QorEngineActivityScope&) = delete;
    QorEngineActivityScope& operator=(const QorEngineActivityScope&) = delete;
};
