// What the game's start-up asks of the machine before its window opens: a
// hidden OpenGL probe window, error boxes, the system language, a named
// single-instance lock, the desktop size and maximising the open window.
// The program uses the SDL implementation; tests hand in fakes.
#pragma once

#include <cstdint>
#include <string>

// The seven ARB program limits the start-up compares, in this order.
enum XProgramLimit : uint32_t
{
    kLimit_Instructions,
    kLimit_AluInstructions,
    kLimit_TexInstructions,
    kLimit_TexIndirections,
    kLimit_Temporaries,
    kLimit_Parameters,
    kLimit_Attribs,
    kLimit_Count
};

struct XGLProbe
{
    bool bContext = false;          // a probe window and context were made
    bool bHaveExtensions = false;   // the context gave an extension string
    std::string strExtensions;
    std::string strVendor;          // empty when the driver gave none
    std::string strRenderer;
    bool bHaveProgramQuery = false; // "glGetProgramivARB" was found
    // Per target (0 vertex, 1 fragment): the values, and whether the query
    // answered without a GL error.
    int32_t anLimits[2][kLimit_Count] = {};
    bool abValid[2][kLimit_Count] = {};
};

class IXSystemServices
{
public:
    virtual ~IXSystemServices() = default;
    // Opens a hidden window with a GL context, reads, destroys it (the
    // first time: later probes answer from that reading). The program
    // limits are filled only when asked for.
    virtual void ProbeGL(const char* pszTitle, bool bProgramLimits, XGLProbe* pProbe) = 0;
    // A modal error box (and the text on standard error).
    virtual void ShowErrorBox(const char* pszTitle, const char* pszText) = 0;
    // The primary language number of the system locale (9 English).
    virtual uint32_t GetSystemLanguage() = 0;
    // 1 taken, 0 held by another process, -1 another failure.
    virtual int32_t TryLock(const char* pszName) = 0;
    virtual void Unlock() = 0;
    virtual void Sleep(uint32_t uMilliseconds) = 0;
    // The desktop's size (0 where unknown).
    virtual void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) = 0;
    // The desktop's refresh rate in Hz (0 where unknown).
    virtual uint32_t GetScreenRefreshRate() { return 0; }
    virtual void MaximiseWindow() = 0;
};

// The primary language number for a POSIX locale name ("de_DE.UTF-8" 7,
// "es" 10, "fr" 12, "it" 16, "ja" 17, "pl" 21, "ru" 25, anything else 9).
uint32_t XLanguageFromLocale(const char* pszLocale);

// The SDL and POSIX implementation (one per process).
IXSystemServices* XGetSdlSystemServices();
