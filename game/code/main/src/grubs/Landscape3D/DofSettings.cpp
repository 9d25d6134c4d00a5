/*
 * Holds the depth-of-field settings as a table of atomic floats that can be read while a
 * background thread reloads them from a text file. Start reads the file once, prepares a folder
 * watch and launches the thread; each reload goes through ReadFile and ApplyText, which store into
 * the same table that Get reads. Stop signals the thread through an eventfd, joins it and returns
 * its result. After a successful Start, Stop has to be called before another Start can succeed,
 * even if the thread has ended by itself.
 */
#include "grubs/Landscape3D/DofSettings.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "xbase/Win32Storage.h"
#include "xbase/XString.h"

namespace DofSettings
{
namespace
{
struct Setting
{
    const char* pszKey;
    float fStart;
};
// The order is the setting's index and must match g_afValues, which repeats the start values.
// Index 19 has no key: it cannot be set from the file, yet it keeps its place so that the later
// indices stay right.
const Setting c_Settings[kCount] = {
    {"SharpOffset", 1.0f},    {"DivScale", 20.0f},     {"DofVal", 8000.0f},       {"CamOff", 100.0f},
    {"RearSatColR", 1.0f},    {"RearSatColG", 1.0f},   {"RearSatColB", 1.0f},     {"RearSatAmount", 1.0f},
    {"FrontSatColR", 1.0f},   {"FrontSatColG", 1.0f},  {"FrontSatColB", 1.0f},    {"FrontSatAmount", 1.0f},
    {"FrontBright", 0.5f},    {"FrontContrast", 1.0f}, {"RearBright", 0.5f},      {"RearContrast", 1.0f},
    {"WaterColAR", 0.0f},     {"WaterColAG", 0.0f},    {"WaterColAB", 0.0f},      {nullptr, 0.0f},
    {"WaterColBR", 0.0f},
    {"WaterColBG", 0.0f},     {"WaterColBB", 0.0f},    {"SmokeAreaShow", 0.0f},
};

// The text-to-number conversion of the "C" locale, whatever the user's.
double ToDouble(const char* psz)
{
    // Created once and kept for the life of the program. A fixed locale keeps "0.5" from being
    // read as 0 where the user's decimal sign is a comma.
    static const locale_t c_CLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(psz, nullptr, c_CLocale);
}

// The watcher.
std::thread g_Thread;
int g_nStopEvent = -1;
std::atomic<int32_t> g_nExitCode{0};
std::atomic<uint32_t> g_uReads{0};
std::atomic<bool> g_bEnded{false};

// Leaves *pTime untouched when the file cannot be examined.
bool LastWrite(const char* pszPath, struct timespec* pTime)
{
    struct stat info;
    if (stat(pszPath, &info) != 0)
        return false;
    *pTime = info.st_mtim;
    return true;
}

// True when the stop event is signalled within the time (ms).
bool WaitStop(int nStop, int nMs)
{
    struct pollfd fd = {nStop, POLLIN, 0};
    return poll(&fd, 1, nMs) > 0;
}

// The watch as the thread starts it: the file's last-write time and the
// folder's change notification, made before the thread runs so that no
// change made after Start is missed. A failure is the thread's exit code.
struct WatchStart
{
    struct timespec start = {};
    int nNotify = -1;
    int32_t nFailure = 0;
};

WatchStart PrepareWatch(const std::string& path)
{
    WatchStart w;
    const int nFirst = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFirst < 0 || !LastWrite(path.c_str(), &w.start))
    {
        if (nFirst >= 0)
            close(nFirst);
        w.nFailure = kExitNoFile;
        return w;
    }
    close(nFirst);
    const size_t uSlash = path.find_last_of('/');
    // The folder is watched and not the file, because an editor may save by moving a new file over
    // the old one, and a watch on the old file would not follow. A path without a slash means the
    // current folder.
    const std::string folder = uSlash == std::string::npos ? std::string(".") : path.substr(0, uSlash + 1);
    // Non-blocking, so that the loop in Watch that empties the queue ends instead of waiting for
    // the next event.
    w.nNotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (w.nNotify >= 0 && inotify_add_watch(w.nNotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) < 0)
    {
        close(w.nNotify);
        w.nNotify = -1;
    }
    if (w.nNotify < 0)
        w.nFailure = kExitNoNotify;
    return w;
}

// Thread body: returns the number of rereads after a stop, or an exit code on failure. It owns the
// notification descriptor and closes it on each way out.
int32_t Watch(const std::string& path, WatchStart w, int nStop)
{
    if (w.nFailure)
        return w.nFailure;
    const struct timespec start = w.start;
    const int nNotify = w.nNotify;
    int32_t nCount = 0;
    for (;;)
    {
        struct pollfd fds[2] = {{nStop, POLLIN, 0}, {nNotify, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue; // an interrupted wait: wait again
        // The stop is checked before the folder's events. Nothing reads the eventfd, so once
        // signalled it stays readable and WaitStop sees it as well.
        if (fds[0].revents & POLLIN)
            break;
        if (!(fds[1].revents & POLLIN))
            continue;
        // Take every queued notification: one reread answers them all.
        alignas(struct inotify_event) char buffer[4096];
        while (read(nNotify, buffer, sizeof buffer) > 0)
        {
        }
        int nFile = -1;
        // The file may be briefly absent or locked while it is being saved. The 50th failure gives
        // up, after 49 pauses of 100 ms, or about 4.9 seconds.
        for (int nFailures = 0; (nFile = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0;)
        {
            if (++nFailures >= 50)
            {
                close(nNotify);
                return kExitLocked;
            }
            // The retry pause, cut short by a stop.
            if (WaitStop(nStop, 100))
            {
                close(nNotify);
                return nCount;
            }
        }
        struct timespec now = {};
        struct stat info;
        if (fstat(nFile, &info) == 0)
            now = info.st_mtim;
        close(nFile);
        // The start time is never moved on: once the file has changed, every
        // later change in the folder reads it again.
        if (now.tv_sec != start.tv_sec || now.tv_nsec != start.tv_nsec)
        {
            ReadFile(path.c_str());
            ++nCount;
            // Published on each reread so that GetReadCount can follow the progress while the
            // thread runs.
            g_uReads.store(static_cast<uint32_t>(nCount), std::memory_order_relaxed);
        }
    }
    close(nNotify);
    return nCount;
}
} // namespace

std::atomic<float> g_afValues[kCount] = {
    1.0f, 20.0f, 8000.0f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f,
    1.0f, 0.5f,  1.0f,    0.0f,   0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

const char* KeyName(int32_t nSetting)
{
    return (nSetting >= 0 && nSetting < kCount) ? c_Settings[nSetting].pszKey : nullptr;
}

float Get(int32_t nSetting)
{
    // Relaxed order is enough for single values, but settings are not published as a set: a reader
    // may see some new and some old ones during a reload.
    return (nSetting >= 0 && nSetting < kCount) ? g_afValues[nSetting].load(std::memory_order_relaxed) : 0.0f;
}

void Set(int32_t nSetting, float fValue)
{
    if (nSetting >= 0 && nSetting < kCount)
        g_afValues[nSetting].store(fValue, std::memory_order_relaxed);
}

void Reset()
{
    for (int32_t i = 0; i < kCount; ++i)
        Set(i, c_Settings[i].fStart);
}

// Looks up each known key in the text, so the order of lines does not matter and unknown text is
// ignored. "DivScale = 12.5" sets index 1 to 12.5. A key that is not found keeps its current
// value, except SmokeAreaShow.
void ApplyText(const char* pText, size_t uLength)
{
    // The text as a string of at most 4095 bytes, ended whatever it holds.
    char szText[kMaxFileBytes + 1];
    const size_t uUsed = pText ? (uLength < kMaxFileBytes ? uLength : kMaxFileBytes) : 0;
    if (uUsed)
        std::memcpy(szText, pText, uUsed);
    szText[uUsed] = '\0';
    bool bSmokeGiven = false;
    for (int32_t i = 0; i < kCount; ++i)
    {
        if (!c_Settings[i].pszKey)
            continue;
        const char* pKey = std::strstr(szText, c_Settings[i].pszKey);
        const char* pEquals = pKey ? std::strchr(pKey, '=') : nullptr;
        if (!pEquals)
            continue;
        const char* p = pEquals + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        Set(i, static_cast<float>(ToDouble(p)));
        if (i == kSmokeAreaShow)
            bSmokeGiven = true;
    }
    // A text that does not give SmokeAreaShow turns it on, although its start value, which Reset
    // restores, is 0.
    if (!bSmokeGiven)
        Set(kSmokeAreaShow, 1.0f);
}

bool ReadFile(const char* pszNativePath)
{
    const int nFile = pszNativePath ? open(pszNativePath, O_RDONLY | O_CLOEXEC) : -1;
    if (nFile < 0)
        return false;
    char buffer[kMaxFileBytes];
    size_t uRead = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the end of the file,
    // an error or a full buffer. What was read up to then is applied.
    while (uRead < sizeof buffer)
    {
        const ssize_t n = read(nFile, buffer + uRead, sizeof buffer - uRead);
        if (n <= 0)
            break;
        uRead += static_cast<size_t>(n);
    }
    close(nFile);
    ApplyText(buffer, uRead);
    return true;
}

bool ResolveFile(char* pszOut, size_t uSize)
{
    if (!pszOut || uSize == 0)
        return false;
    pszOut[0] = '\0';
    IXStorage* pStorage = QorGetDefaultStorage();
    XString resolved;
    if (!pStorage || XFAILED(pStorage->ResolvePath(kStoragePath, &resolved, nullptr)))
        return false;
    const size_t uLength = std::strlen(resolved);
    // The terminator has to fit too: a buffer of 4096 takes a path of up to 4095 characters. A
    // path that is too long is refused, not cut, and pszOut stays empty.
    if (uLength + 1 > uSize)
        return false;
    std::memcpy(pszOut, static_cast<const char*>(resolved), uLength + 1);
    return true;
}

bool Start()
{
    char szPath[4096];
    return ResolveFile(szPath, sizeof szPath) && Start(szPath);
}

// False when a watch is still to be stopped, the file cannot be opened or the eventfd cannot be
// made. A failed folder watch still returns true; the thread then ends at once and Stop returns
// the exit code.
bool Start(const char* pszNativePath)
{
    if (g_Thread.joinable() || !ReadFile(pszNativePath))
        return false;
    g_nStopEvent = eventfd(0, EFD_CLOEXEC);
    if (g_nStopEvent < 0)
        return false;
    // Cleared before the thread exists, so results of an earlier watch cannot overwrite or mix
    // with those of the new one.
    g_nExitCode.store(0);
    g_uReads.store(0);
    g_bEnded.store(false);
    const int nStop = g_nStopEvent;
    std::string path(pszNativePath);
    const WatchStart w = PrepareWatch(path);
    g_Thread = std::thread([nStop, w, path = std::move(path)] {
        g_nExitCode.store(Watch(path, w, nStop));
        g_bEnded.store(true);
    });
    return true;
}

// Blocks until the thread has ended, and returns 0 if none was started. It must run before
// g_Thread is destroyed at exit, since destroying a joinable std::thread terminates the program.
int32_t Stop()
{
    if (!g_Thread.joinable())
        return 0;
    const uint64_t uOne = 1;
    if (write(g_nStopEvent, &uOne, sizeof uOne) != sizeof uOne)
    {
        // An eventfd write of 1 fails only on overflow; the join still ends
        // once the thread has seen the earlier signal.
    }
    g_Thread.join();
    // Closed only after the join, because the thread polls this descriptor until it ends.
    close(g_nStopEvent);
    g_nStopEvent = -1;
    return g_nExitCode.load();
}

bool IsWatching()
{
    // Stays true after the thread has ended by itself, until Stop joins it; HasEnded tells the two
    // states apart.
    return g_Thread.joinable();
}

bool HasEnded()
{
    return g_bEnded.load();
}

uint32_t GetReadCount()
{
    return g_uReads.load(std::memory_order_relaxed);
}
} // namespace DofSettings
