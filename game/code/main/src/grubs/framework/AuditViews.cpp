/*
 * Moves the audit's byte streams between the game and a separate audit process through views of
 * shared memory. A view passes back and forth by its lock word: the game marks it pending, the
 * process marks it done. ReadChannel and WriteChannel turn the chain of linked views into a
 * continuous stream per channel, claiming and releasing views as they go. Launch creates the
 * shared objects before it starts the process, and CloseFiles stops the process before it removes
 * them.
 */
#include "grubs/framework/AuditViews.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grubs/framework/GameUnit.h"
#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XString.h"

// Handed to posix_spawn, so the audit process inherits the game's environment.
extern char** environ;

namespace Audit
{
File g_Files[kFile_Count];
// Indexed by stream, channel and place: 0 is the view being read, 1 the read-ahead view. The
// pointers refer to views inside g_Files and own nothing.
View* g_ReadViews[2][kChannelCount][2] = {};
View* g_SaveViews[kChannelCount] = {};
// The file address of the next new save block. All channels draw from it, so their blocks
// interleave in the file and only the links keep each channel together.
uint32_t g_NextAddr = 0;

namespace
{
// With the sleep below, a wait lasts about 5 seconds at most (50 rounds of 100 ms).
constexpr uint32_t kWaitRounds = 50;
constexpr uint32_t kWaitSleepMs = 100;
// How long closing waits for the audit process to store what it holds.
constexpr uint32_t kExitWaitRounds = 100;
// Together about 5 seconds at most: 100 rounds of 50 ms.
constexpr uint32_t kExitWaitMs = 50;

const char* const c_apszObjects[kFile_Count] = {"Audit_Load", "Audit_Twin", "Audit_Save"};
const char* const c_apszSwitches[kFile_Count] = {"-load", "-twin", "-save"};

// posix_spawn does not search PATH, so a relative path is taken from the working directory.
std::string g_ToolPath = "./audit";
ReportConfig g_Reports;
sem_t* g_QuitEvent = SEM_FAILED;
std::string g_QuitName;
pid_t g_ToolPid = -1;
// Part of the object names, so that a second launch in the same game process does not reuse the
// names of the first.
uint32_t g_uLaunches = 0;

// tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns. When
// a signal interrupts the sleep, nanosleep stores the remaining time in t and the loop sleeps on
// for just that.
void SleepFor(uint32_t uMilliseconds)
{
    timespec t = {static_cast<time_t>(uMilliseconds / 1000), static_cast<long>(uMilliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR)
    {
    }
}
SleepHook g_pfnSleep = SleepFor;

// Puts the errno value into the low 16 bits of a failure code: 2 becomes 0x80070002. The number
// stays an errno and is not translated to a Win32 error.
HRESULT FromErrno(int nError)
{
    return static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(nError) & 0xFFFF));
}

XEventLogStream* Log()
{
    return QorGetUnitLogStream(&g_GameUnit, XUnitContext::kError);
}

// For process 4242 and the first launch, "Audit_Load" becomes "/Audit_Load-4242-1". The process id
// keeps two running games apart. POSIX wants the leading slash for shared memory and semaphore
// names.
std::string ObjectName(const char* pszBase)
{
    return "/" + std::string(pszBase) + "-" + std::to_string(static_cast<uint32_t>(getpid())) + "-" + std::to_string(g_uLaunches);
}

// A storage path as a file-system path: through the default storage's root
// resolution, or as it stands when the storage resolves nothing.
HRESULT ResolvePath(const char* pszName, std::string& rPath)
{
    XString resolved;
    HRESULT hr = QorGetDefaultStorage()->ResolvePath(pszName, &resolved, nullptr);
    // Only this result falls back to the name as given; any other failure ends Launch.
    if (hr == E_NOTIMPL)
    {
        rPath = pszName;
        return S_OK;
    }
    if (XFAILED(hr))
        return hr;
    rPath.assign(resolved, resolved.GetLength());
    return S_OK;
}
} // namespace

void SetToolPath(const char* pszPath)
{
    g_ToolPath = pszPath ? pszPath : "";
}

void SetReportConfig(const ReportConfig& rConfig)
{
    g_Reports = rConfig;
}

// Replaces the sleep in View::Wait only; CloseFiles calls SleepFor directly. Null restores the
// default.
void SetSleepHook(SleepHook pfnSleep)
{
    g_pfnSleep = pfnSleep ? pfnSleep : SleepFor;
}

// ---------------------------------------------------------------------------
// View

View::~View()
{
    // The destructor does not unmap; File::Close must have done so before.
    QOR_CHECK(m_Base == nullptr, "m_Base == 0");
}

// mmap requires the offset to be a multiple of the page size, so kViewBytes must be one too. Clear
// is needed because new shared memory is all zero, and an address of 0 would count as claimed. On
// failure m_Base stays null and Unmap skips the view.
HRESULT View::Map(int nHandle, uint32_t uOffset)
{
    void* p = mmap(nullptr, kViewBytes, PROT_READ | PROT_WRITE, MAP_SHARED, nHandle, uOffset);
    if (p == MAP_FAILED)
    {
        int nError = errno;
        Log()->Printf("Audit : *** FAILURE *** : couldn't map a view of a file, error %d\n", nError);
        return FromErrno(nError);
    }
    m_Base = static_cast<uint8_t*>(p);
    Clear();
    return S_OK;
}

// If munmap fails, the pointers stay set and the view still counts as mapped.
void View::Unmap()
{
    if (!m_Base)
        return;
    if (munmap(m_Base, kViewBytes) != 0)
    {
        Log()->Printf("Audit : *** FAILURE *** : couldn't unmap a view of a file, error %d\n", errno);
        return;
    }
    m_Base = m_Cursor = m_Limit = nullptr;
}

// Makes the view claimable: no address, no link, a size that covers just the header, and a free
// lock. The limit is the full view, which suits writing; for reading, Wait lowers it to the end of
// the stored data.
void View::Clear()
{
    SetWord(kLinkOffs, kNoAddr);
    SetWord(kAddrOffs, kNoAddr);
    SetWord(kSizeOffs, kHeaderBytes);
    SetWord(kLockOffs, kLock_Free);
    m_Cursor = m_Base + kHeaderBytes;
    m_Limit = m_Base + kViewBytes;
}

// Returns fewer bytes than asked when the view runs out, and then frees it, so the caller must
// drop its pointer. With 100 bytes left, asking for 150 returns 100 and frees the view. Asking for
// exactly 100 leaves it held until the next read, which returns 0 and frees it.
uint32_t View::Read(void* pDest, uint32_t nCount)
{
    QOR_CHECK(GetLock() == kLock_Done, "GetLock() == kLock_Done");
    uint32_t nAvailable = static_cast<uint32_t>(m_Limit - m_Cursor);
    uint32_t n = nCount < nAvailable ? nCount : nAvailable;
    std::memcpy(pDest, m_Cursor, n);
    m_Cursor += n;
    if (n < nCount && m_Cursor == m_Limit)
        Clear();
    return n;
}

uint32_t View::Write(const void* pSource, uint32_t nCount)
{
    QOR_CHECK(GetLock() == kLock_Free, "GetLock() == kLock_Free");
    QOR_CHECK(GetAddr() != kNoAddr, "GetAddr() != ~0u");
    uint32_t nRoom = static_cast<uint32_t>(m_Limit - m_Cursor);
    uint32_t n = nCount < nRoom ? nCount : nRoom;
    std::memcpy(m_Cursor, pSource, n);
    m_Cursor += n;
    // Kept current after each write, header included, because the last view of a channel is never
    // submitted and the process must still know how much of it to store.
    SetWord(kSizeOffs, static_cast<uint32_t>(m_Cursor - m_Base));
    return n;
}

// Links may only point forward in the file; Wait rejects a block whose link lies before its own
// address.
void View::SetLink(uint32_t Addr)
{
    QOR_CHECK(GetLock() == kLock_Free, "GetLock() == kLock_Free");
    QOR_CHECK(GetAddr() != kNoAddr, "GetAddr() != ~0u");
    QOR_CHECK(Addr > GetAddr(), "Addr > GetAddr()");
    SetWord(kLinkOffs, Addr);
}

// While the view is pending the process may not have filled it yet, so a reader calls Wait first.
uint32_t View::GetLink()
{
    QOR_CHECK(GetLock() != kLock_Pend, "GetLock() != kLock_Pend");
    QOR_CHECK(GetAddr() != kNoAddr, "GetAddr() != ~0u");
    return GetWord(kLinkOffs);
}

// Hands the view to the audit process. The link must be in place by now, since the game does not
// touch the view again until ClaimWriteView finds it done.
void View::Submit()
{
    QOR_CHECK(GetLock() == kLock_Free, "((DWORD*) m_Base)[kLockOffs] == kLock_Free");
    QOR_CHECK(GetWord(kLinkOffs) != kNoAddr, "((DWORD*) m_Base)[kLinkOffs] != ~0u");
    SetWord(kLockOffs, kLock_Pend);
}

// Blocks the calling thread until the process has filled the view, then checks the header before
// its values are used. A time-out or a corrupt header gives E_FAIL, and the callers give up the
// channel or the startup.
HRESULT View::Wait()
{
    QOR_CHECK(GetLock() != kLock_Free, "GetLock() != kLock_Free");
    if (GetLock() != kLock_Done)
    {
        Log()->Printf("Audit : +++ WARNING +++ : main thread stall due to uncached data\n");
        for (uint32_t i = 0; i < kWaitRounds && GetLock() != kLock_Done; ++i)
            g_pfnSleep(kWaitSleepMs);
        if (GetLock() != kLock_Done)
        {
            Log()->Printf("Audit : *** FAILURE *** : main thread stall time-out\n");
            return E_FAIL;
        }
    }
    // The size word bounds the view whether or not the wait had to sleep.
    uint32_t uSize = GetSize();
    if (uSize < kHeaderBytes || uSize > kViewBytes)
    {
        Log()->Printf("Audit : *** FAILURE *** : block size is corrupt\n");
        return E_FAIL;
    }
    // From here on Read stops at the end of the stored data: a block whose size is kHeaderBytes +
    // 10 yields 10 bytes, even though the view is larger.
    m_Limit = m_Base + uSize;
    // A last block passes this test, since kNoAddr is the largest 32-bit value.
    if (GetWord(kLinkOffs) < GetAddr())
    {
        Log()->Printf("Audit : *** FAILURE *** : link address is corrupt\n");
        return E_FAIL;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// File

HRESULT File::Open(const char* pszName)
{
    Close();
    int fd = shm_open(pszName, O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        int nError = errno;
        Log()->Printf("Audit : *** FAILURE *** : can't create file mappping, error %d\n", nError);
        return FromErrno(nError);
    }
    // Handle and name are kept before anything else can fail, so that Close can release and unlink
    // the object after a partial Open.
    m_Handle = fd;
    m_Name = pszName;
    // A new object has no length, and touching a mapping past its end would raise SIGBUS, so it is
    // sized before Map writes the headers.
    if (ftruncate(fd, kFileBytes) != 0)
    {
        int nError = errno;
        Log()->Printf("Audit : *** FAILURE *** : can't create file mappping, error %d\n", nError);
        return FromErrno(nError);
    }
    for (uint32_t i = 0; i < kViewCount; ++i)
    {
        HRESULT hr = m_Views[i].Map(fd, i * kViewBytes);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// Can be repeated: unmapped views are skipped and a handle of -1 has nothing to close. Unlinking
// removes only the name; the memory lives on until the last process has unmapped it.
HRESULT File::Close()
{
    for (View& rView : m_Views)
        rView.Unmap();
    if (m_Handle >= 0)
    {
        close(m_Handle);
        shm_unlink(m_Name.c_str());
        m_Handle = -1;
        m_Name.clear();
    }
    return S_OK;
}

View* File::ClaimReadView(uint32_t Addr)
{
    for (View& rView : m_Views)
        if (rView.IsMapped() && rView.GetAddr() == kNoAddr)
        {
            // The address goes in before the lock, because the pending state is what tells the
            // process to fill the view from that address.
            rView.SetWord(kAddrOffs, Addr);
            rView.SetWord(kLockOffs, kLock_Pend);
            return &rView;
        }
    Log()->Printf("Audit : *** FAILURE *** : out of free file views\n");
    return nullptr;
}

// A view that the process has finished storing is recycled here, on demand. The claimed view keeps
// its free lock, as Write requires; its address alone marks it as taken. Nothing waits here: if no
// view is free or done, the claim fails.
View* File::ClaimWriteView(uint32_t Addr)
{
    for (View& rView : m_Views)
    {
        if (!rView.IsMapped())
            continue;
        if (rView.GetLock() == kLock_Done)
            rView.Clear();
        if (rView.GetAddr() == kNoAddr)
        {
            rView.SetWord(kAddrOffs, Addr);
            return &rView;
        }
    }
    Log()->Printf("Audit : *** FAILURE *** : out of free file views\n");
    return nullptr;
}

View* ClaimReadView(uint32_t uFile, uint32_t Addr)
{
    if (!QOR_CHECK(uFile == kFile_Load || uFile == kFile_Twin, "(File == kFile_Load) || (File == kFile_Twin)"))
        return nullptr;
    return g_Files[uFile].ClaimReadView(Addr);
}

View* ClaimWriteView(uint32_t Addr)
{
    return g_Files[kFile_Save].ClaimWriteView(Addr);
}

// ---------------------------------------------------------------------------
// Channels

HRESULT ReadChannel(uint32_t uChannel, uint32_t uFile, void* pDest, uint32_t nCount)
{
    if (!QOR_CHECK(uFile == kFile_Load || uFile == kFile_Twin, "(File == kFile_Load) || (File == kFile_Twin)"))
        return E_FAIL;
    // References, so that moving on to the next view below updates the shared table for later
    // calls too.
    View*& rpCurrent = g_ReadViews[uFile][uChannel][0];
    View*& rpAhead = g_ReadViews[uFile][uChannel][1];
    // Turning the channel off makes later record calls skip it through their active check.
    auto Fail = [&]() {
        g_ActiveChannels[uFile][uChannel] = 0;
        return E_FAIL;
    };
    if (!rpCurrent)
        return Fail();
    uint8_t* p = static_cast<uint8_t*>(pDest);
    // Copies across as many views as the request needs. A request for 0 bytes succeeds at once and
    // never moves on.
    for (;;)
    {
        uint32_t n = rpCurrent->Read(p, nCount);
        p += n;
        nCount -= n;
        if (nCount == 0)
            return S_OK;
        // The view is used up and freed: go on in the read-ahead view.
        rpCurrent = rpAhead;
        rpAhead = nullptr;
        // The used-up block had no link, so the recording ends here although more was asked for.
        // The flag tells this apart from the other failures.
        if (!rpCurrent)
        {
            g_bEnded = true;
            return Fail();
        }
        if (XFAILED(rpCurrent->Wait()))
            return Fail();
        // Claiming the next block now gives the process time to fill it while this one is read.
        // The view just freed is available for that claim.
        uint32_t Link = rpCurrent->GetLink();
        if (Link != kNoAddr && !(rpAhead = ClaimReadView(uFile, Link)))
            return Fail();
    }
}

// Fills the current view and, when data is left over, chains a new one. Data that fits exactly
// leaves the full view in place; it is submitted by the next write, which finds no room in it.
HRESULT WriteChannel(uint32_t uChannel, const void* pSource, uint32_t nCount)
{
    View*& rpCurrent = g_SaveViews[uChannel];
    auto Fail = [&]() {
        g_ActiveChannels[kFile_Save][uChannel] = 0;
        return E_FAIL;
    };
    if (!rpCurrent)
        return Fail();
    const uint8_t* p = static_cast<const uint8_t*>(pSource);
    for (;;)
    {
        uint32_t n = rpCurrent->Write(p, nCount);
        p += n;
        nCount -= n;
        if (nCount == 0)
            return S_OK;
        // The link must be set while the lock is still free, and the claim must use the same
        // address as the link. With four channels the first view to fill up links to 4 views into
        // the file, the next one, on whichever channel, to 5.
        rpCurrent->SetLink(g_NextAddr);
        rpCurrent->Submit();
        if (!(rpCurrent = ClaimWriteView(g_NextAddr)))
            return Fail();
        g_NextAddr += kViewBytes;
    }
}

// ---------------------------------------------------------------------------
// Process and files

std::vector<std::string> BuildCommandLine(const std::string& tool, const std::string& quit, const std::string& loadObject,
                                          const std::string& loadPath, const std::string& twinObject, const std::string& twinPath,
                                          const std::string& saveObject, const std::string& savePath, bool bQuiet, uint32_t uPid,
                                          const ReportConfig& rReports)
{
    // A stream with an empty path gets no switch at all; otherwise its switch is followed by the
    // object's name and the storage path.
    std::vector<std::string> args = {tool, "-term", quit};
    const std::string* apObjects[kFile_Count] = {&loadObject, &twinObject, &saveObject};
    const std::string* apPaths[kFile_Count] = {&loadPath, &twinPath, &savePath};
    for (uint32_t f = 0; f < kFile_Count; ++f)
        if (!apPaths[f]->empty())
            args.insert(args.end(), {c_apszSwitches[f], *apObjects[f], *apPaths[f]});
    if (bQuiet)
        args.push_back("-quiet");
    // The process learns the view layout and lock values from these arguments, so the constants
    // are set in one place, on the game's side.
    args.insert(args.end(), {"-views", std::to_string(kViewCount), "-bytes", std::to_string(kViewBytes), "-link_offs",
                             std::to_string(kLinkOffs), "-size_offs", std::to_string(kSizeOffs), "-addr_offs", std::to_string(kAddrOffs),
                             "-lock_offs", std::to_string(kLockOffs), "-lock_pend", std::to_string(kLock_Pend), "-lock_done",
                             std::to_string(kLock_Done)});
    char aPid[16];
    // Eight hexadecimal digits: process 4242 is passed as 0x00001092.
    std::snprintf(aPid, sizeof(aPid), "0x%.8X", uPid);
    args.insert(args.end(), {"-bind", aPid});
    // Reports go nowhere unless configured.
    const std::pair<const char*, const std::string*> reports[] = {
        {"-logfile_path", &rReports.m_LogFile}, {"-storage_path", &rReports.m_StoragePath}, {"-mail_server", &rReports.m_MailServer},
        {"-src_email", &rReports.m_Sender},     {"-dst_email", &rReports.m_Recipients},     {"-rep_email", &rReports.m_ReplyTo},
        {"-subject_line", &rReports.m_Subject}};
    for (const auto& [pszSwitch, pValue] : reports)
        if (!pValue->empty())
            args.insert(args.end(), {pszSwitch, *pValue});
    return args;
}

HRESULT Launch(const char* pszLoad, const char* pszTwin, const char* pszSave)
{
    ++g_uLaunches;
    const char* apszNames[kFile_Count] = {pszLoad, pszTwin, pszSave};
    std::string objects[kFile_Count], paths[kFile_Count];
    for (uint32_t f = 0; f < kFile_Count; ++f)
    {
        // Object and path stay empty for an unused stream, and BuildCommandLine leaves it out on
        // that basis.
        if (!apszNames[f] || !*apszNames[f])
            continue;
        HRESULT hr = ResolvePath(apszNames[f], paths[f]);
        if (XFAILED(hr))
        {
            Log()->Printf("Audit : *** FAILURE *** : couldn't map path '%s'\n", apszNames[f]);
            return hr;
        }
        objects[f] = ObjectName(c_apszObjects[f]);
        if (XFAILED(hr = g_Files[f].Open(objects[f].c_str())))
            return hr;
    }
    g_QuitName = ObjectName("Audit_Quit");
    // The count starts at 0, so a process waiting on it stays blocked until CloseFiles posts.
    g_QuitEvent = sem_open(g_QuitName.c_str(), O_CREAT, 0600, 0);
    if (g_QuitEvent == SEM_FAILED)
    {
        Log()->Printf("Audit : *** FAILURE *** : couldn't create termination event\n\t...error %d\n", errno);
        g_QuitName.clear();
        return E_FAIL;
    }
    std::vector<std::string> args =
        BuildCommandLine(g_ToolPath, g_QuitName, objects[kFile_Load], paths[kFile_Load], objects[kFile_Twin], paths[kFile_Twin],
                         objects[kFile_Save], paths[kFile_Save], QorIsDebuggerAttached(), static_cast<uint32_t>(getpid()), g_Reports);
    // These pointers lead into the strings of args, which must stay unchanged until the process
    // has been spawned.
    std::vector<char*> argv;
    std::string line;
    for (std::string& rArg : args)
    {
        argv.push_back(rArg.data());
        // The joined line is only for the log. The process gets the separate arguments, so a path
        // with spaces stays whole.
        line += (line.empty() ? "" : " ") + rArg;
    }
    argv.push_back(nullptr);
    QorGetUnitLogStream(&g_GameUnit, XUnitContext::kInfo)->Printf("Audit : starting '%s' with command line '%s'\n", g_ToolPath.c_str(), line.c_str());
    // A process group of its own; the objects and semaphore are not
    // inherited (they are opened close-on-exec), the process opens them by
    // name.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group, so an interrupt sent from the terminal to
    // the game's group does not reach it while it still has data to store.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so errno is not consulted.
    int nError = posix_spawn(&pid, g_ToolPath.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (nError != 0)
    {
        Log()->Printf("Audit : *** FAILURE *** : couldn't start '%s'\n\t...command line '%s'\n\t...error %d\n", g_ToolPath.c_str(),
                      line.c_str(), nError);
        return FromErrno(nError);
    }
    g_ToolPid = pid;
    return S_OK;
}

// Each step tests its own marker (semaphore, process id, name), so this also cleans up after a
// Launch that stopped partway, and a second call finds nothing to do.
HRESULT CloseFiles()
{
    if (g_QuitEvent != SEM_FAILED)
    {
        if (sem_post(g_QuitEvent) != 0)
            Log()->Printf("Audit : +++ WARNING +++ : couldn't signal termination event\n");
        sem_close(g_QuitEvent);
        g_QuitEvent = SEM_FAILED;
    }
    // The process stores the views the game still holds when told to quit,
    // so it is given a moment to finish (and reaped) before the names go:
    // a process that starts late still finds every object it was given.
    if (g_ToolPid > 0)
    {
        // waitpid gives 0 while the process runs; its id or an error ends the loop. If the time
        // runs out, closing goes on without the process.
        for (uint32_t i = 0; i < kExitWaitRounds && waitpid(g_ToolPid, nullptr, WNOHANG) == 0; ++i)
            SleepFor(kExitWaitMs);
        g_ToolPid = -1;
    }
    if (!g_QuitName.empty())
    {
        sem_unlink(g_QuitName.c_str());
        g_QuitName.clear();
    }
    for (File& rFile : g_Files)
        rFile.Close();
    return S_OK;
}
} // namespace Audit
