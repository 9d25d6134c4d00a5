/*
 * Builds each line and hands it to one process-wide sink, or to the standard error stream, under a
 * mutex that also guards replacing the sink.
 */
#include "platform/online/XServiceLog.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex& Lock()
{
    static std::mutex s_Lock;
    return s_Lock;
}

XServiceLogSink& Sink()
{
    static XServiceLogSink s_Sink;
    return s_Sink;
}
} // namespace

void XServiceLog(const std::string& text)
{
    const std::string line = "online service: " + text;
    std::lock_guard<std::mutex> lock(Lock());
    // The sink runs with the lock held, so it must not log or replace the sink itself.
    if (Sink())
        Sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

XServiceLogSink XServiceSetLogSink(XServiceLogSink sink)
{
    std::lock_guard<std::mutex> lock(Lock());
    XServiceLogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}
