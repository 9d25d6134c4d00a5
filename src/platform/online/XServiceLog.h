// Lines about the online service for whoever runs the program: connections
// lost and found, refused replies, failed sign-ins. Any thread may write
// one (the engine's log channels are the main thread's); they go to the
// standard error stream, or to a sink a test installs. A line never holds
// a password, a session key or the data of a reply (an error the service
// answered is shown made printable and short).
#pragma once

#include <functional>
#include <string>

// Writes "online service: <text>" as one line.
void XServiceLog(const std::string& text);
// Replaces where the lines go (empty: the standard error stream); returns
// the previous sink.
using XServiceLogSink = std::function<void(const std::string& line)>;
XServiceLogSink XServiceSetLogSink(XServiceLogSink sink);
