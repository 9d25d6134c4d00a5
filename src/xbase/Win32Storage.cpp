#include "xbase/Win32Storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xbase/StandardFileWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XDiscHelp.h"
#include "xbase/XEntropyPool.h"
#include "xbase/XUnit.h"

int32_t g_nQuietMissingFiles = 0;

namespace
{
IXStorage* g_pDefaultStorage = nullptr;

// What is still installed at process exit is released then (the base
// unit's "Storage" module releases it when the units stop).
struct ExitRelease
{
    ~ExitRelease() { QorResetDefaultStorage(); }
} s_ExitRelease;

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The entry of the folder whose name equals the component ignoring case;
// the component itself when none does.
std::string MatchInFolder(const std::string& folder, const std::string& component)
{
    DIR* pDir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!pDir)
        return component;
    std::string match = component;
    while (dirent* pEntry = ::readdir(pDir))
    {
        if (::strcasecmp(pEntry->d_name, component.c_str()) == 0)
        {
            match = pEntry->d_name;
            break;
        }
    }
    ::closedir(pDir);
    return match;
}

// Either slash separates folders; a component not found as written is
// looked up case-insensitively in the folder resolved so far.
std::string ResolveFilePath(const std::string& input)
{
    std::string path = input;
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    if (path.empty() || Exists(path))
        return path;

    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/')
    {
        resolved = "/";
        pos = 1;
    }
    bool bMatching = true; // stop looking once a folder is missing
    while (pos <= path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(pos, end - pos);
        std::string folder = resolved;
        if (!component.empty() && component != "." && component != ".." && bMatching)
        {
            std::string candidate = folder + component;
            if (!Exists(candidate))
            {
                component = MatchInFolder(folder, component);
                bMatching = Exists(folder + component);
            }
        }
        resolved += component;
        if (end < path.size())
            resolved += '/';
        pos = end + 1;
    }
    return resolved;
}

// The C library mode: "r" for read; then "a" for append, else "w" for
// write; then "b". Read together with write or append opens for both
// ("r+b", "a+b"): the C library refuses "rwb".
std::string ModeString(uint32_t nMode)
{
    bool bRead = (nMode & kStreamOpenRead) != 0;
    bool bAppend = (nMode & kStreamOpenAppend) != 0;
    bool bWrite = (nMode & kStreamOpenWrite) != 0;
    if (bRead && bAppend)
        return "a+b";
    if (bRead && bWrite)
        return "w+b";
    std::string s;
    if (bRead)
        s += 'r';
    if (bAppend)
        s += 'a';
    else if (bWrite)
        s += 'w';
    return s + 'b';
}

// Stream sizes and positions are 32-bit: a longer file reads as the
// largest size they can express.
uint32_t FileLength(FILE* pFile)
{
    struct stat st;
    if (::fstat(fileno(pFile), &st) != 0 || st.st_size < 0)
        return 0;
    const uint64_t nSize = static_cast<uint64_t>(st.st_size);
    return nSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(nSize);
}

bool IsFolder(FILE* pFile)
{
    struct stat st;
    return ::fstat(fileno(pFile), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSave(uint32_t nMode)
{
    return (nMode & kStreamOpenSave) && (nMode & kStreamOpenWrite) && !(nMode & (kStreamOpenRead | kStreamOpenAppend));
}

// The path below a storage's root; false when it would leave the root.
// Without a root, the path unchanged.
bool RootedPath(const XString& strRoot, const char* pszPath, std::string* pOut)
{
    if (strRoot.IsEmpty())
    {
        *pOut = pszPath;
        return true;
    }
    XString strJoined;
    if (!QorJoinContainedPath(strRoot, pszPath, &strJoined))
        return false;
    *pOut = static_cast<const char*>(strJoined);
    return true;
}

// Makes sure the directory entry of a renamed file reaches the disk too.
bool SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL): the rename stands.
    bool bOk = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return bOk;
}

std::string FolderOf(const std::string& path)
{
    size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : path.substr(0, nSlash);
}

std::atomic<uint32_t> s_nSaveSerial{0};

// The process id of a save temporary of the destination named base, from
// its name ".<base>.save-<pid>-<serial>"; 0 when the name is not of that
// form.
pid_t SaveTempOwner(const char* pszName, const std::string& base)
{
    const std::string prefix = "." + base + ".save-";
    if (std::strncmp(pszName, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* p = pszName + prefix.size();
    uint64_t uPid = 0;
    const char* pDigits = p;
    while (*p >= '0' && *p <= '9' && p - pDigits < 10)
        uPid = uPid * 10 + static_cast<uint64_t>(*p++ - '0');
    if (p == pDigits || *p != '-' || uPid == 0 || uPid > INT_MAX)
        return 0;
    const char* pSerial = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != pSerial && *p == '\0' && p - pSerial <= 10 ? static_cast<pid_t>(uPid) : 0;
}

// Removes the save temporaries of the destination base in the folder that
// a killed process left: only regular files named as the saves name them,
// and only when the process that wrote one no longer runs.
void RemoveStaleSaveTemps(const std::string& folder, const std::string& base)
{
    DIR* pDir = ::opendir(folder.c_str());
    if (!pDir)
        return;
    const pid_t self = ::getpid();
    while (const dirent* pEntry = ::readdir(pDir))
    {
        const pid_t owner = SaveTempOwner(pEntry->d_name, base);
        if (owner == 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + pEntry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
    ::closedir(pDir);
}
} // namespace

// ---------------------------------------------------------------------------
// XFileSystemStream

XFileSystemStream::XFileSystemStream() = default;

XFileSystemStream::XFileSystemStream(FILE* pFile) : m_pFile(pFile), m_bBorrowed(true)
{
    long n = QorFtell(pFile);
    m_nPosition = n > 0 ? static_cast<uint32_t>(n) : 0;
}

XFileSystemStream::~XFileSystemStream()
{
    Close();
    SetStorage(nullptr);
}

HRESULT XFileSystemStream::Close()
{
    HRESULT hr = S_OK;
    if (m_pFile && !m_bBorrowed && QorFclose(m_pFile) != 0)
        hr = E_FAIL;
    m_pFile = nullptr;
    m_bBorrowed = false;
    if (!m_strSaveTemp.IsEmpty())
    {
        // Not committed: the destination keeps its old content.
        ::unlink(m_strSaveTemp);
        m_strSaveTemp = "";
        m_strSaveTarget = "";
    }
    return hr;
}

HRESULT XFileSystemStream::OpenForSave(const char* pszPath)
{
    // A link as destination: the file it names is replaced, the link stays.
    std::string target = pszPath;
    struct stat st;
    if (::lstat(pszPath, &st) == 0 && S_ISLNK(st.st_mode))
    {
        char* pszReal = ::realpath(pszPath, nullptr);
        if (!pszReal)
            return XE_STREAM_OPEN_FAILED;
        target = pszReal;
        std::free(pszReal);
    }
    bool bExists = ::stat(target.c_str(), &st) == 0;
    if (bExists && !S_ISREG(st.st_mode))
        return XE_STREAM_OPEN_FAILED;

    // The temporary file sits in the destination's folder, so the rename
    // stays on one file system and replaces the destination in one step.
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    RemoveStaleSaveTemps(folder, base);
    int fd = -1;
    std::string temp;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry)
    {
        temp = folder + "/." + base + ".save-" + std::to_string(::getpid()) + "-" +
               std::to_string(s_nSaveSerial.fetch_add(1));
        // 0666 less the process's umask, as a plain new file gets.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return XE_STREAM_OPEN_FAILED;
    }
    if (fd < 0)
        return XE_STREAM_OPEN_FAILED;
    if (bExists && ::fchmod(fd, st.st_mode & 07777) != 0)
    {
        ::close(fd);
        ::unlink(temp.c_str());
        return XE_STREAM_OPEN_FAILED;
    }
    m_pFile = ::fdopen(fd, "wb");
    QorEntropyStir();
    if (!m_pFile)
    {
        ::close(fd);
        ::unlink(temp.c_str());
        return XE_STREAM_OPEN_FAILED;
    }
    m_strSaveTemp = temp.c_str();
    m_strSaveTarget = target.c_str();
    return S_OK;
}

HRESULT XFileSystemStream::CommitSave()
{
    if (!m_pFile)
        return E_FAIL;
    if (m_bBorrowed)
        return std::fflush(m_pFile) == 0 ? S_OK : E_FAIL;
    bool bOk = std::fflush(m_pFile) == 0 && ::fsync(fileno(m_pFile)) == 0;
    const std::string temp = static_cast<const char*>(m_strSaveTemp);
    const std::string target = static_cast<const char*>(m_strSaveTarget);
    m_strSaveTemp = "";
    m_strSaveTarget = "";
    bOk = XSUCCEEDED(Close()) && bOk;
    if (temp.empty())
        return bOk ? S_OK : E_FAIL;
    if (bOk)
        bOk = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!bOk)
    {
        ::unlink(temp.c_str());
        return E_FAIL;
    }
    return SyncFolder(FolderOf(target)) ? S_OK : E_FAIL;
}

void XFileSystemStream::SetStorage(XFileSystemStorage* pStorage)
{
    if (pStorage)
        pStorage->AddRef();
    if (m_pStorage)
        m_pStorage->Release();
    m_pStorage = pStorage;
}

HRESULT XFileSystemStream::Open(uint32_t nMode, const char* pszPath)
{
    Close();
    if (!pszPath)
        return XE_STREAM_OPEN_FAILED;
    m_nLastOp = 0;
    m_nPosition = 0;
    if (IsSave(nMode))
        return OpenForSave(pszPath);
    m_pFile = QorFopen(pszPath, ModeString(nMode).c_str());
    QorEntropyStir();
    if (!m_pFile)
        return XE_STREAM_OPEN_FAILED;
    // The C library opens a folder for reading; as a stream it has no
    // bytes and an absurd size.
    if (IsFolder(m_pFile))
    {
        Close();
        return XE_STREAM_OPEN_FAILED;
    }
    if (nMode & kStreamOpenAppend)
        QorFseek(m_pFile, 0, SEEK_END);
    long n = QorFtell(m_pFile);
    m_nPosition = n > 0 ? static_cast<uint32_t>(n) : 0;
    m_nLastOp = 0;
    return S_OK;
}

bool XFileSystemStream::SwitchDirection(int32_t nPreviousOp)
{
    // The C library needs a repositioning between writing and reading.
    if (m_nLastOp != nPreviousOp)
        return true;
    if (QorFseek(m_pFile, 0, SEEK_CUR) != 0)
        return false;
    m_nLastOp = 0;
    return true;
}

void XFileSystemStream::Advance(uint32_t nDone, uint32_t nAsked)
{
    // After a short transfer the file knows best where it stands.
    if (nDone == nAsked)
        m_nPosition += nDone;
    else
        m_nPosition = static_cast<uint32_t>(QorFtell(m_pFile));
}

HRESULT XFileSystemStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    QOR_ASSERT(m_pFile);
    if (!m_pFile)
        return nCount ? XE_STREAM_END : S_OK;
    if (!SwitchDirection(1))
        return E_FAIL;
    uint32_t nRequest = nCount;
    uint32_t nLeft = FileLength(m_pFile) - m_nPosition; // wraps past the end: uncut
    if (nLeft < nRequest)
        nRequest = nLeft;
    uint32_t nRead = nRequest ? static_cast<uint32_t>(QorFread(pBuffer, nRequest, m_pFile)) : 0;
    Advance(nRead, nRequest);
    QorStoreCount(pnRead, nRead);
    m_nLastOp = -1;
    return (nRead == 0 && nRequest != 0) ? XE_STREAM_END : S_OK;
}

HRESULT XFileSystemStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    QorStoreCount(pnWritten, 0);
    QOR_ASSERT(m_pFile);
    if (!m_pFile)
        return nCount ? E_FAIL : S_OK;
    if (!SwitchDirection(-1))
        return E_FAIL;
    uint32_t nWritten = nCount ? static_cast<uint32_t>(QorFwrite(pBuffer, nCount, m_pFile)) : 0;
    Advance(nWritten, nCount);
    QorStoreCount(pnWritten, nWritten);
    m_nLastOp = 1;
    // A short write (a full disk) is a failure, not a success with a
    // smaller count that callers would have to notice.
    return nWritten == nCount ? S_OK : E_FAIL;
}

HRESULT XFileSystemStream::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, m_nPosition);
    QOR_ASSERT(m_pFile);
    if (!m_pFile)
        return XE_STREAM_BAD_SEEK;
    int nResult;
    switch (nOrigin)
    {
    case kSeekSet:
        if (nOffset == m_nPosition)
            return S_OK;
        m_nLastOp = 0;
        // Positions are unsigned 32-bit: the whole range is reachable.
        nResult = QorFseek(m_pFile, static_cast<long>(nOffset), SEEK_SET);
        break;
    case kSeekCurrent:
        if (nOffset == 0)
            return S_OK;
        m_nLastOp = 0;
        // Relative offsets are signed: 0xFFFFFFFC moves 4 bytes back.
        nResult = QorFseek(m_pFile, static_cast<long>(static_cast<int32_t>(nOffset)), SEEK_CUR);
        break;
    case kSeekEnd:
        m_nLastOp = 0;
        nResult = QorFseek(m_pFile, static_cast<long>(static_cast<int32_t>(nOffset)), SEEK_END);
        break;
    default:
        return XE_STREAM_BAD_ORIGIN;
    }
    if (nResult != 0)
    {
        m_nPosition = static_cast<uint32_t>(QorFtell(m_pFile));
        return XE_STREAM_BAD_SEEK;
    }
    if (nOrigin == kSeekSet)
        m_nPosition = nOffset;
    else if (nOrigin == kSeekCurrent)
        m_nPosition += nOffset;
    else
        m_nPosition = static_cast<uint32_t>(QorFtell(m_pFile));
    return S_OK;
}

HRESULT XFileSystemStream::SetSize(uint32_t nSize)
{
    return S_OK;
}

HRESULT XFileSystemStream::Stat(XStreamStats* pStats)
{
    QOR_ASSERT(((pStats) != 0) && QorIsValidAddress((pStats), sizeof(XStreamStats), false));
    if (!pStats)
        return E_POINTER;
    uint32_t nSize = 0;
    if (m_pFile)
    {
        // Bytes still in the C library's buffer count too.
        if (m_nLastOp == 1)
            std::fflush(m_pFile);
        nSize = FileLength(m_pFile);
    }
    QorFillStreamStats(pStats, nSize, nullptr);
    m_nLastOp = 0;
    return S_OK;
}

HRESULT XFileSystemStream::Flush()
{
    QOR_ASSERT(m_pFile);
    if (!m_pFile)
        return E_FAIL;
    // A flush that cannot write the buffered bytes (a full disk) fails.
    return std::fflush(m_pFile) == 0 ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// XFileSystemStorage

XFileSystemStorage* XFileSystemStorage::CreateInstance()
{
    return new XFileSystemStorage;
}

void XFileSystemStorage::SetRoot(const char* pszPath)
{
    m_strRoot = pszPath ? pszPath : "";
    uint32_t n = m_strRoot.GetLength();
    const char* psz = m_strRoot;
    if (n && psz[n - 1] != '/' && psz[n - 1] != '\\')
        m_strRoot += "/";
}

HRESULT XFileSystemStorage::CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    if (!ppStream)
        return E_POINTER;
    *ppStream = nullptr;
    if (!pszPath)
        return E_INVALIDARG;
    XFileSystemStream* pStream = new (std::nothrow) XFileSystemStream;
    if (!pStream)
        return E_FAIL;
    pStream->AddRef();
    pStream->SetStorage(this);
    // A sub-folder storage opens its paths below its folder.
    std::string rooted;
    if (!RootedPath(m_strRoot, pszPath, &rooted))
    {
        pStream->Release();
        return E_INVALIDARG;
    }
    std::string path = ResolveFilePath(rooted);
    HRESULT hr = pStream->Open(nMode, path.c_str());
    if (XFAILED(hr))
    {
        pStream->Release();
        return hr;
    }
    *ppStream = pStream;
    return S_OK;
}

HRESULT XFileSystemStorage::OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    return CreateStream(pszPath, nMode & ~kStreamOpenCreate, ppStream);
}

HRESULT XFileSystemStorage::CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage)
{
    if (ppStorage)
        *ppStorage = nullptr;
    return S_OK;
}

HRESULT XFileSystemStorage::OpenStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage)
{
    if (!ppStorage)
        return E_POINTER;
    *ppStorage = nullptr;
    if (!pszPath)
        return E_INVALIDARG;
    std::string rooted;
    if (!RootedPath(m_strRoot, pszPath, &rooted))
        return E_INVALIDARG;
    std::string path = ResolveFilePath(rooted);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return E_FAIL;
    XFileSystemStorage* pStorage = CreateInstance();
    pStorage->AddRef();
    pStorage->SetRoot(path.c_str());
    *ppStorage = pStorage;
    return S_OK;
}

HRESULT XFileSystemStorage::EnumElements(IXStorageEnum** ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return S_OK;
}

HRESULT XFileSystemStorage::Reserved9(uint32_t) { return S_OK; }
HRESULT XFileSystemStorage::EnableLookAhead(bool) { return E_NOTIMPL; }
HRESULT XFileSystemStorage::SetLookAheadFile(const char*) { return E_NOTIMPL; }
bool XFileSystemStorage::Reserved12() { return false; }
HRESULT XFileSystemStorage::AddRoot(const char*, const char*, IXStorage*) { return E_NOTIMPL; }
HRESULT XFileSystemStorage::RemoveRoot(const char*) { return E_NOTIMPL; }
HRESULT XFileSystemStorage::ResolvePath(const char*, XString*, IXStorage** ppStorage)
{
    if (ppStorage)
        *ppStorage = nullptr;
    return E_NOTIMPL;
}
HRESULT XFileSystemStorage::SetFileEventHandler(IXFileEventHandler*) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// XDefaultFileSystemStorage and the default storage

XDefaultFileSystemStorage* XDefaultFileSystemStorage::c_pInstance = nullptr;

XDefaultFileSystemStorage::XDefaultFileSystemStorage()
{
    QOR_ASSERT(c_pInstance == 0);
    c_pInstance = this;
}

XDefaultFileSystemStorage::~XDefaultFileSystemStorage()
{
    if (c_pInstance == this)
        c_pInstance = nullptr;
}

XDefaultFileSystemStorage* XDefaultFileSystemStorage::CreateInstance()
{
    return new XDefaultFileSystemStorage;
}

IXStorage* QorGetDefaultStorage()
{
    if (!g_pDefaultStorage)
    {
        IXStorage* pStorage = XDefaultFileSystemStorage::GetInstance();
        if (!pStorage)
            pStorage = XDefaultFileSystemStorage::CreateInstance();
        pStorage->AddRef();
        g_pDefaultStorage = pStorage;
    }
    return g_pDefaultStorage;
}

bool QorReadWholeFile(const char* pszPath, uint32_t nMaxSize, std::vector<uint8_t>* pData, bool bQuiet)
{
    pData->clear();
    IXStream* pStream = nullptr;
    if (XFAILED(QorGetDefaultStorage()->OpenStream(pszPath, kStreamOpenRead | (bQuiet ? kStreamOpenQuiet : 0),
                                                   &pStream)) ||
        !pStream)
        return false;
    XStreamStats stats = {};
    bool bOk = XSUCCEEDED(pStream->Stat(&stats)) && stats.nSize <= nMaxSize;
    if (bOk)
    {
        pData->resize(stats.nSize);
        uint32_t nRead = 0;
        bOk = stats.nSize == 0 ||
              (XSUCCEEDED(pStream->Read(pData->data(), stats.nSize, &nRead)) && nRead == stats.nSize);
    }
    pStream->Release();
    if (!bOk)
        pData->clear();
    return bOk;
}

void QorSetDefaultStorage(IXStorage* pStorage)
{
    if (pStorage)
        pStorage->AddRef();
    IXStorage* pOld = g_pDefaultStorage;
    g_pDefaultStorage = pStorage;
    if (pOld)
        pOld->Release();
}

void QorResetDefaultStorage()
{
    QorSetDefaultStorage(nullptr);
}

void QorQuietMissingFiles(bool bQuiet)
{
    g_nQuietMissingFiles += bQuiet ? 1 : -1;
}
