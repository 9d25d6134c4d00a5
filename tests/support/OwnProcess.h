// Runs part of a test in a fresh process of the test program, for state that
// a process changes only once (a gate that never reopens, a table that is
// never withdrawn): the test then holds however often it is repeated and
// whatever ran before it.
#pragma once

#include <functional>

// Runs the body in its own process; every failure the body reports there is
// written out with its place, and the calling test fails when any did. The
// calling test runs again in that process up to this call, so what it does
// before the call must be repeatable.
void ExpectInOwnProcess(const std::function<void()>& body);
