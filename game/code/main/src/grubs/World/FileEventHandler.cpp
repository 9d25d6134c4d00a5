#include "grubs/World/FileEventHandler.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "grubs/World/WorldUnit.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GameIds.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

QOR_IMPLEMENT_CLASS(FileEventHandler, FileEventHandler, &CLSID_FileEventHandler, &g_GameUnit)

const char* const FileEventHandler::kMessage = "Missing or Corrupt file. Please validate and reinstall the game.";
const char* const FileEventHandler::kCaption = "File Error!";

namespace
{
const char* const c_apszTolerated[] = {
    "root:/replay_test.bin", "zips:/data.zip", "root:/CommonData/local.cfg",
    "root:/ces.txt",         "root:/eng.txt",  "root:/fra.txt",
    "root:/deu.txt",         "root:/ita.txt",  "root:/jpn.txt",
    "root:/pol.txt",         "root:/rus.txt",  "root:/spa.txt",
    "root:/BuildInfo.txt",
};
const char c_szUserLandscapes[] = "root:/UserLandscapes";
// The player's own folders: whatever the player has not made yet, or has
// removed, is simply not there.
const char* const c_apszPlayerRoots[] = {"user:", "config:"};
} // namespace

bool FileEventHandler::IsCriticalFile(const char* pszPath)
{
    const char* psz = pszPath ? pszPath : "";
    for (const char* pszTolerated : c_apszTolerated)
        if (strcasecmp(psz, pszTolerated) == 0)
            return false;
    for (const char* pszRoot : c_apszPlayerRoots)
        if (strncasecmp(psz, pszRoot, std::strlen(pszRoot)) == 0)
            return false;
    return strncasecmp(psz, c_szUserLandscapes, sizeof(c_szUserLandscapes) - 1) != 0;
}

void FileEventHandler::OnOpenFailed(const char* pszPath)
{
    if (IsCriticalFile(pszPath))
        FatalFileError(pszPath);
}

void FileEventHandler::OnReadFailed(const char* pszPath, const char* pszReason)
{
    if (IsCriticalFile(pszPath))
        FatalFileError(pszPath);
    QorGetUnitLogStream(&g_WorldUnit, XUnitContext::kWarning)
        ->Printf("the damaged file \"%s\" is one the game goes on without (%s)\n", pszPath ? pszPath : "",
                 pszReason ? pszReason : "");
}

void FileEventHandler::FatalFileError(const char* pszPath)
{
    QorGetUnitLogStream(&g_WorldUnit, XUnitContext::kError)
        ->Printf("%s %s (\"%s\")\n", kCaption, kMessage, pszPath ? pszPath : "");
    // A box only where there is a display to show it on; without one it
    // would block the process forever.
    SDL_Window* pWindow = (SDL_WasInit(SDL_INIT_VIDEO) != 0) ? SDL_GL_GetCurrentWindow() : nullptr;
    if (pWindow)
    {
        SDL_MinimizeWindow(pWindow);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaption, kMessage, pWindow);
    }
    // The game is mid-frame here, its objects still in use: their static
    // pools must not be torn down behind them (doing so reads objects whose
    // classes are already gone). What is written is flushed and the process
    // ends at once; the player's files were each saved whole when written.
    std::fflush(nullptr);
    std::quick_exit(kExitCode);
}
