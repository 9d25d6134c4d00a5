// The recording GL table: every entry point is a stub that counts its calls
// and, when asked, logs each call with its first eight integer arguments. Queries
// answer from a small model: strings and integers the test sets, generated
// names counting up from 1, a complete framebuffer, shaders that compile and
// programs that link, no error. Used by unit
// tests and benchmarks that need no GL context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"

struct XGlCall
{
    uint32_t uFunction;
    int64_t anArgs[8];
};

class XGlRecorder
{
public:
    // Fills g_Gl with the stubs, makes the recorder's resolver the loader's
    // (every entry point, and every name not in Missing, resolves) and clears
    // all counts and settings.
    static void Install();
    static void Reset();

    static uint64_t TotalCalls();
    static uint32_t Calls(uint32_t uFunction);
    // Starts or stops the call log (off after Install).
    static void SetLogging(bool bOn);
    static const std::vector<XGlCall>& Log();
    static void ClearCounts();

    // What glGetString answers for GL_EXTENSIONS, GL_VENDOR and the rest.
    static void SetExtensions(const char* psz);
    static void SetPlatformExtensions(const char* psz);
    static void SetVendor(const char* psz);
    // What glGetIntegerv answers for pname (0 for anything never set).
    static void SetInteger(uint32_t uName, int32_t nValue);
    // Entry-point names the resolver reports as absent.
    static void SetMissing(std::vector<std::string> names);
    // What glCheckFramebufferStatusEXT answers (complete by default).
    static void SetFramebufferStatus(uint32_t uStatus);
    // What glGetError answers once (then no error again).
    static void RaiseError(uint32_t uError);
};
