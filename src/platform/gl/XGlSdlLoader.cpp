#include "platform/gl/XGlSdlLoader.h"

#include <SDL.h>

#include "platform/gl/XGlFunctions.h"

namespace
{
void* ResolveSdl(const char* pszName)
{
    return SDL_GL_GetProcAddress(pszName);
}

// The window-system extension string: EGL's for the current display when
// the driver runs on EGL (the offscreen driver does); none otherwise.
const char* SdlPlatformExtensions()
{
    typedef void* (*GetCurrentDisplay)();
    typedef const char* (*QueryString)(void*, int32_t);
    constexpr int32_t kEglExtensions = 0x3055;
    auto pfnDisplay = reinterpret_cast<GetCurrentDisplay>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
    auto pfnQuery = reinterpret_cast<QueryString>(SDL_GL_GetProcAddress("eglQueryString"));
    if (!pfnDisplay || !pfnQuery)
        return nullptr;
    void* pDisplay = pfnDisplay();
    return pDisplay ? pfnQuery(pDisplay, kEglExtensions) : nullptr;
}
} // namespace

uint32_t XGlLoadFromSdl()
{
    return XGlLoad(&ResolveSdl, &SdlPlatformExtensions);
}
