#include "platform/gl/XGlSdlLoader.h"

#include <dlfcn.h>

#include <SDL.h>

#include "platform/gl/XGlFunctions.h"

namespace
{
void* ResolveSdl(const char* pszName)
{
    return SDL_GL_GetProcAddress(pszName);
}

// The window-system extension string: EGL's for the current display when
// the driver runs on EGL (the offscreen driver does); none otherwise. The
// EGL entry points are taken from an EGL library already in the process,
// never through the GL resolver: under GLX that resolver hands out a
// dispatch stub for any name, and calling a stub for an EGL function
// returns garbage.
const char* SdlPlatformExtensions()
{
    void* pEgl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!pEgl)
        return nullptr;
    typedef void* (*GetCurrentDisplay)();
    typedef const char* (*QueryString)(void*, int32_t);
    constexpr int32_t kEglExtensions = 0x3055;
    auto pfnDisplay = reinterpret_cast<GetCurrentDisplay>(dlsym(pEgl, "eglGetCurrentDisplay"));
    auto pfnQuery = reinterpret_cast<QueryString>(dlsym(pEgl, "eglQueryString"));
    void* pDisplay = pfnDisplay && pfnQuery ? pfnDisplay() : nullptr;
    const char* pszExtensions = pDisplay ? pfnQuery(pDisplay, kEglExtensions) : nullptr;
    // Only drops the reference taken above: whoever loaded EGL still holds
    // it, so the string stays valid.
    dlclose(pEgl);
    return pszExtensions;
}
} // namespace

uint32_t XGlLoadFromSdl()
{
    return XGlLoad(&ResolveSdl, &SdlPlatformExtensions);
}
