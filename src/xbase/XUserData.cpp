/*
 * Chooses the user's data and configuration folders, creates them and remembers whether each can
 * be written. QorSetUpUserData gathers the environment and current folder, has
 * QorResolveUserDataPaths turn them into absolute paths, and passes those to QorMakeUserFolder.
 * The outcome lives in one shared state, which QorUserDataPath reads to place relative file names,
 * so set-up has to come before such names are mapped. A folder that fails is logged and flagged,
 * and the program carries on.
 */
#include "xbase/XUserData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
XUserDataState g_State;

bool IsAbsolute(const char* psz)
{
    return psz && psz[0] == '/';
}

// "a" + "b" with one separator between them.
std::string Join(const std::string& base, const char* pszRest)
{
    // Trailing slashes of the base and leading ones of the rest collapse: "/home/u//" and "/x"
    // give "/home/u/x". A lone "/" is kept, so the root and "x" give "/x". An empty base leaves
    // the result relative.
    std::string out = base;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    if (!out.empty() && out.back() != '/')
        out += '/';
    while (*pszRest == '/')
        ++pszRest;
    return out + pszRest;
}

// The convention's base folder: the XDG value when it is absolute, else
// the home folder's default; empty when neither can be had.
std::string BaseFolder(const char* pszXdg, const char* pszHome, const char* pszDefault)
{
    if (IsAbsolute(pszXdg))
        return pszXdg;
    if (IsAbsolute(pszHome))
        return Join(pszHome, pszDefault);
    return std::string();
}

std::string CurrentFolder()
{
    char aBuffer[4096];
    // Empty when getcwd fails, which includes a path too long for the buffer.
    return ::getcwd(aBuffer, sizeof(aBuffer)) ? std::string(aBuffer) : std::string();
}

void Report(const std::string& path, const std::string& reason)
{
    if (XEventLogStream* pStream = QorGetErrorStream())
        pStream->Printf("user data folder \"%s\" cannot be used: %s; saving is off\n", path.c_str(), reason.c_str());
}
} // namespace

XUserDataPaths QorResolveUserDataPaths(const XUserDataSources& sources, const char* pszAppFolder)
{
    const char* pszApp = pszAppFolder ? pszAppFolder : "";
    XUserDataPaths paths;
    // An explicit folder serves for both data and configuration, without the application folder
    // appended: "saves" under "/opt/g" gives "/opt/g/saves". It never falls back to the XDG or
    // home folders.
    if (sources.pszExplicit && *sources.pszExplicit)
    {
        // Kept absolute, so that a later change of folder does not move it.
        const std::string folder =
            IsAbsolute(sources.pszExplicit) ? std::string(sources.pszExplicit) : Join(sources.currentFolder, sources.pszExplicit);
        // The joined path is still relative when the current folder is unknown; both paths then
        // stay empty, which QorMakeUserFolder reports as a failure.
        if (IsAbsolute(folder.c_str()))
            paths.data = paths.config = folder;
        return paths;
    }
    const std::string data = BaseFolder(sources.pszXdgDataHome, sources.pszHome, ".local/share");
    const std::string config = BaseFolder(sources.pszXdgConfigHome, sources.pszHome, ".config");
    if (!data.empty())
        paths.data = Join(data, pszApp);
    if (!config.empty())
        paths.config = Join(config, pszApp);
    return paths;
}

bool QorMakeUserFolder(const std::string& path, std::string* pReason)
{
    std::string reason;
    if (!IsAbsolute(path.c_str()))
        reason = "no folder can be named (no absolute HOME or XDG folder)";
    else
    {
        // Each missing folder from the top down, private to the user as the
        // convention asks.
        for (size_t at = path.find('/', 1); reason.empty(); at = path.find('/', at + 1))
        {
            // For "/home/u/app" the parts are "/home", "/home/u" and finally the whole path, once
            // no further slash is found.
            const std::string part = at == std::string::npos ? path : path.substr(0, at);
            struct stat st;
            if (::stat(part.c_str(), &st) != 0)
            {
                // Only a missing folder is created; another stat error, such as denied access,
                // ends the walk. EEXIST is accepted because another process may create the folder
                // between the two calls.
                if (errno != ENOENT || (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST))
                    reason = std::strerror(errno);
            }
            else if (!S_ISDIR(st.st_mode))
                reason = "\"" + part + "\" is not a folder";
            // Leaving here matters: npos + 1 wraps to 0, and the search would start over from the
            // root.
            if (at == std::string::npos)
                break;
        }
        // Creating files in a folder takes both write and search permission. This also tests a
        // folder that already existed, whose mode is left as it was.
        if (reason.empty() && ::access(path.c_str(), W_OK | X_OK) != 0)
            reason = std::strerror(errno);
    }
    // Written on success too, as an empty string, so a reason from an earlier call does not
    // linger.
    if (pReason)
        *pReason = reason;
    return reason.empty();
}

const XUserDataState& QorSetUpUserData(const char* pszExplicit, const char* pszAppFolder)
{
    XUserDataSources sources;
    sources.pszXdgDataHome = std::getenv("XDG_DATA_HOME");
    sources.pszXdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    sources.pszHome = std::getenv("HOME");
    sources.pszExplicit = pszExplicit;
    sources.currentFolder = CurrentFolder();
    const XUserDataPaths paths = QorResolveUserDataPaths(sources, pszAppFolder);

    g_State = XUserDataState();
    // Set even if no folder could be named or made: it records that set-up ran, and from then on
    // QorUserDataPath maps relative names.
    g_State.bResolved = true;
    g_State.data = paths.data;
    g_State.config = paths.config;
    std::string reason;
    g_State.bDataWritable = QorMakeUserFolder(paths.data, &reason);
    if (!g_State.bDataWritable)
        Report(paths.data, reason);
    // One shared folder is tried once, so a failure is logged once. This also covers both paths
    // being empty.
    if (paths.config == paths.data)
        g_State.bConfigWritable = g_State.bDataWritable;
    else
    {
        g_State.bConfigWritable = QorMakeUserFolder(paths.config, &reason);
        if (!g_State.bConfigWritable)
            Report(paths.config, reason);
    }
    return g_State;
}

const XUserDataState& QorGetUserData()
{
    return g_State;
}

void QorResetUserData()
{
    // The same object is overwritten, so references returned earlier by QorSetUpUserData or
    // QorGetUserData see the change.
    g_State = XUserDataState();
}

std::string QorUserDataPath(const std::string& path, bool* pbWritable)
{
    // Before set-up, and for absolute paths, the name is returned unchanged and called writable
    // without testing the disk.
    if (!g_State.bResolved || IsAbsolute(path.c_str()))
    {
        if (pbWritable)
            *pbWritable = true;
        return path;
    }
    if (pbWritable)
        *pbWritable = g_State.bDataWritable;
    // No data folder could be named: a path that opens nothing, never one
    // relative to the current folder (the data root).
    if (g_State.data.empty())
        return std::string();
    // With data in "/home/u/.local/share/app", "slot/1" becomes "/home/u/.local/share/app/slot/1".
    // Subfolders such as "slot" are not created here.
    return Join(g_State.data, path.c_str());
}
