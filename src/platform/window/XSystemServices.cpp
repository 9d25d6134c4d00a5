/*
 * Answers start-up questions about the machine through SDL, OpenGL, environment variables and a
 * lock file. One shared object serves the whole process and keeps two things between calls: the
 * result of the first successful GL probe and the descriptor of the held lock. The display queries
 * and the probe start SDL video themselves and stop it again on the way out, so they need no open
 * window. Maximising, by contrast, acts on whichever window holds the current GL context.
 */
#include "platform/window/XSystemServices.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <chrono>
#include <unistd.h>

namespace
{
constexpr GLenum kVertexProgram = 0x8620;   // GL_VERTEX_PROGRAM_ARB
constexpr GLenum kFragmentProgram = 0x8804; // GL_FRAGMENT_PROGRAM_ARB
// GL_MAX_PROGRAM_* in the order of XProgramLimit.
constexpr GLenum kLimitNames[kLimit_Count] = {0x88A1, 0x880B, 0x880C, 0x880D, 0x88A5, 0x88AD, 0x88AF};

typedef void (*GetProgramivFunction)(GLenum, GLenum, GLint*);

// glGetString may return null, and building a std::string from null is undefined, so null becomes
// empty text here.
const char* Text(const GLubyte* p)
{
    return p ? reinterpret_cast<const char*>(p) : "";
}

class SdlSystemServices : public IXSystemServices
{
public:
    // A probe window and context cost a software renderer a good part of a
    // second: the card is probed once, limits and all, and every later
    // probe answers from that reading.
    void ProbeGL(const char* pszTitle, bool bProgramLimits, XGLProbe* pProbe) override
    {
        if (!m_bProbed)
        {
            ProbeOnce(pszTitle, &m_Probe);
            // Only a probe that got a context is kept; after a failure the next call tries again.
            m_bProbed = m_Probe.bContext;
        }
        *pProbe = m_Probe;
        // Blanks the limits in the caller's copy alone; m_Probe keeps them for a later call that
        // asks.
        if (!bProgramLimits)
            for (uint32_t t = 0; t < 2; ++t)
                for (uint32_t i = 0; i < kLimit_Count; ++i)
                {
                    pProbe->anLimits[t][i] = 0;
                    pProbe->abValid[t][i] = false;
                }
    }

    void ProbeOnce(const char* pszTitle, XGLProbe* pProbe)
    {
        *pProbe = XGLProbe();
        // The limits are read whatever the first caller wanted, because this one reading also
        // serves later callers.
        constexpr bool bProgramLimits = true;
        // SDL counts subsystem starts, so the matching quit below leaves video running if
        // something else had started it.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_Window* pWindow = SDL_CreateWindow(pszTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext pContext = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
        if (pContext)
        {
            pProbe->bContext = true;
            const GLubyte* pExtensions = glGetString(GL_EXTENSIONS);
            pProbe->bHaveExtensions = pExtensions != nullptr;
            pProbe->strExtensions = Text(pExtensions);
            pProbe->strVendor = Text(glGetString(GL_VENDOR));
            pProbe->strRenderer = Text(glGetString(GL_RENDERER));
            auto pfnQuery = reinterpret_cast<GetProgramivFunction>(SDL_GL_GetProcAddress("glGetProgramivARB"));
            pProbe->bHaveProgramQuery = pfnQuery != nullptr;
            if (pfnQuery && bProgramLimits)
            {
                // GL errors stay pending until read. Old ones are drained first, or the first
                // limit would be marked invalid for an earlier call's error.
                while (glGetError() != GL_NO_ERROR)
                {
                }
                const GLenum aTargets[2] = {kVertexProgram, kFragmentProgram};
                for (uint32_t t = 0; t < 2; ++t)
                    for (uint32_t i = 0; i < kLimit_Count; ++i)
                    {
                        GLint nValue = 0;
                        pfnQuery(aTargets[t], kLimitNames[i], &nValue);
                        pProbe->abValid[t][i] = glGetError() == GL_NO_ERROR;
                        pProbe->anLimits[t][i] = pProbe->abValid[t][i] ? nValue : 0;
                    }
            }
            SDL_GL_DeleteContext(pContext);
        }
        if (pWindow)
            SDL_DestroyWindow(pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void ShowErrorBox(const char* pszTitle, const char* pszText) override
    {
        std::fprintf(stderr, "%s: %s\n", pszTitle, pszText);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, pszTitle, pszText, nullptr);
    }

    uint32_t GetSystemLanguage() override
    {
        for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* pszValue = std::getenv(pszName);
            // A variable set to an empty string counts as unset, and the search moves on to the
            // next name.
            if (pszValue && *pszValue)
                return XLanguageFromLocale(pszValue);
        }
        return XLanguageFromLocale("");
    }

    int32_t TryLock(const char* pszName) override
    {
        // One lock per object: while it is held, a further call returns 1 without looking at the
        // name.
        if (m_nLock >= 0)
            return 1;
        const char* pszFolder = std::getenv("XDG_RUNTIME_DIR");
        char szPath[4096];
        std::snprintf(szPath, sizeof(szPath), "%s/%s.lock", pszFolder && *pszFolder ? pszFolder : "/tmp", pszName);
        // The close-on-exec flag keeps a launched program from inheriting the descriptor, which
        // would hold the lock after this process ends.
        const int nFile = open(szPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (nFile < 0)
            return -1;
        // The lock belongs to the open descriptor, not to the file's existence: a file left over
        // from an earlier run blocks nobody.
        if (flock(nFile, LOCK_EX | LOCK_NB) == 0)
        {
            m_nLock = nFile;
            return 1;
        }
        // Saved first because close may overwrite errno.
        const int nError = errno;
        close(nFile);
        return nError == EWOULDBLOCK ? 0 : -1;
    }

    void Unlock() override
    {
        // Closing the only descriptor releases the lock; the file stays on disk.
        if (m_nLock >= 0)
            close(m_nLock);
        m_nLock = -1;
    }

    void Sleep(uint32_t uMilliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(uMilliseconds));
    }

    uint32_t GetScreenRefreshRate() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return 0;
        SDL_DisplayMode mode;
        // SDL reports a rate of 0 when it is unspecified, which comes out as unknown, like a
        // failed query.
        const uint32_t uRefresh =
            SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return uRefresh;
    }

    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) override
    {
        *pnWidth = *pnHeight = 0;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        {
            *pnWidth = mode.w;
            *pnHeight = mode.h;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void MaximiseWindow() override
    {
        if (SDL_Window* pWindow = SDL_GL_GetCurrentWindow())
            SDL_MaximizeWindow(pWindow);
    }

private:
    int m_nLock = -1;
    bool m_bProbed = false;
    XGLProbe m_Probe;
};
} // namespace

uint32_t XLanguageFromLocale(const char* pszLocale)
{
    static const struct
    {
        char szCode[3];
        uint32_t uLanguage;
    } c_Languages[] = {{"de", 7}, {"es", 10}, {"fr", 12}, {"it", 16}, {"ja", 17}, {"pl", 21}, {"ru", 25}};
    // The third character must end the language code: "de_DE.UTF-8" has '_' there and gives 7,
    // while "deu" and the one-letter "C" fall through to 9.
    if (pszLocale && std::strlen(pszLocale) >= 2 && (pszLocale[2] == 0 || pszLocale[2] == '_' ||
                                                     pszLocale[2] == '.' || pszLocale[2] == '@'))
        for (const auto& language : c_Languages)
            if (std::strncmp(pszLocale, language.szCode, 2) == 0)
                return language.uLanguage;
    return 9;
}

IXSystemServices* XGetSdlSystemServices()
{
    // Built on the first call and owned here, so callers must not delete it.
    static SdlSystemServices s_Services;
    return &s_Services;
}
