/*
 * Holds the table of GL function pointers that engine calls go through, and fills it from a
 * resolver supplied by the caller. One macro list generates the name array here, the ids and the
 * struct members, so an id stands for the same entry point in each of them. XGlLoad has to run
 * before a call through g_Gl; it also remembers its two arguments so that extension names can be
 * looked up later. This state is plain globals without locking.
 */
#include "platform/gl/XGlFunctions.h"

#include <cstring>

XGlFunctions g_Gl;

namespace
{
// Indexed by XGlFunctionId: the list expands in the same order as the enum, so
// c_apszNames[kGl_GetError] is "glGetError".
const char* const c_apszNames[kGl_Count] = {
#define QOR_GL_NAME(R, N, P, A) "gl" #N,
    QOR_GL_FUNCTIONS(QOR_GL_NAME)
#undef QOR_GL_NAME
};

XGlResolver s_pfnResolve = nullptr;
XGlPlatformExtensions s_pfnPlatform = nullptr;
} // namespace

// The table is cleared before loading, so a reload cannot leave pointers from the previous
// resolver behind. A null resolver leaves the slots null and reports kGl_Count missing.
uint32_t XGlLoad(XGlResolver pfnResolve, XGlPlatformExtensions pfnPlatform)
{
    s_pfnResolve = pfnResolve;
    s_pfnPlatform = pfnPlatform;
    g_Gl = XGlFunctions{};
    if (!pfnResolve)
        return kGl_Count;
    uint32_t uMissing = 0;
// An unresolved name does not stop the load: its slot stays null and adds one to uMissing.
#define QOR_GL_LOAD(R, N, P, A)                                                                               \
    g_Gl.N = reinterpret_cast<R(*) P>(pfnResolve("gl" #N));                                                   \
    uMissing += g_Gl.N ? 0u : 1u;
    QOR_GL_FUNCTIONS(QOR_GL_LOAD)
#undef QOR_GL_LOAD
    return uMissing;
}

XGlResolver XGlGetResolver()
{
    return s_pfnResolve;
}

XGlPlatformExtensions XGlGetPlatformExtensions()
{
    return s_pfnPlatform;
}

// Stops at the first name that fails. A null list counts as empty and gives true, while a
// non-empty list gives false when no resolver is set.
bool XGlResolveAll(const char* const* ppszNames)
{
    if (!ppszNames)
        return true;
    for (; *ppszNames; ++ppszNames)
        if (!s_pfnResolve || !s_pfnResolve(*ppszNames))
            return false;
    return true;
}

// An id of kGl_Count or above gives an empty string, not null, so the result can be printed or
// compared directly.
const char* XGlFunctionName(uint32_t uId)
{
    return uId < kGl_Count ? c_apszNames[uId] : "";
}

// A linear, case-sensitive scan over the names, which include the "gl" prefix: "Clear" gives
// kGl_Count, as does null.
uint32_t XGlFunctionIdOf(const char* pszName)
{
    if (pszName)
        for (uint32_t u = 0; u < kGl_Count; ++u)
            if (std::strcmp(c_apszNames[u], pszName) == 0)
                return u;
    return kGl_Count;
}
