// The transport of the state audit: three named shared-memory files through
// which the game hands byte streams to a separate audit process (the save
// stream) and takes byte streams from it (the load and twin streams), a
// named semaphore that tells the process to quit, and the start of the
// process.
//
// Each file is 16 views of 256 KB. A view carries a piece of one channel of
// one stream, addressed in a stream address space (multiples of 256 KB;
// channel c starts at c x 256 KB), and its lock word says who owns it: the
// game while free, the audit process while pending, the game again once
// done. View header, four native 32-bit words: link (the address of the next
// view of the channel, ~0 for none), addr (the address this view holds, ~0
// while free), size (bytes in use, header included, 16..262144) and lock.
// The owner writes the data, size and link before the lock; the other side
// reads the lock before the rest.
//
// Object names are made unique per process and per start
// ("/Audit_Save-<pid>-<n>"), so audits of parallel runs never meet, and the
// game unlinks them whenever it closes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XTypes.h"

namespace Audit
{
constexpr uint32_t kViewCount = 16;
constexpr uint32_t kViewBytes = 262144;
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kFileBytes = kViewCount * kViewBytes;
constexpr uint32_t kNoAddr = ~0u;

enum Word : uint32_t
{
    kLinkOffs = 0,
    kAddrOffs = 1,
    kSizeOffs = 2,
    kLockOffs = 3,
};
enum Lock : uint32_t
{
    kLock_Free = 0,
    kLock_Pend = 1,
    kLock_Done = 2,
};
enum FileIndex : uint32_t
{
    kFile_Load = 0,
    kFile_Twin = 1,
    kFile_Save = 2,
    kFile_Count = 3,
};
constexpr uint32_t kChannelCount = 4;

// The abstract view: read, write and the link.
class Buff
{
public:
    virtual uint32_t Read(void* pDest, uint32_t nCount) = 0;
    virtual uint32_t Write(const void* pSource, uint32_t nCount) = 0;
    virtual void SetLink(uint32_t Addr) = 0;
    virtual uint32_t GetLink() = 0;

protected:
    ~Buff() = default;
};

class View : public Buff
{
public:
    View() = default;
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Maps 256 KB of the object at the offset and clears the header.
    HRESULT Map(int nHandle, uint32_t uOffset);
    void Unmap();
    bool IsMapped() const { return m_Base != nullptr; }

    // Copies what fits; a read that comes up short at the end of the view
    // clears and frees the view.
    uint32_t Read(void* pDest, uint32_t nCount) override;
    uint32_t Write(const void* pSource, uint32_t nCount) override;
    void SetLink(uint32_t Addr) override;
    uint32_t GetLink() override;
    // Hands a full save view to the audit process.
    void Submit();
    // Waits (at most 50 sleeps of 100 ms) for a view claimed for reading to
    // be filled, then checks it; the size word bounds what is read.
    HRESULT Wait();
    // Link, addr and size back to a free view's; lock free; cursor and limit
    // reset.
    void Clear();

    uint32_t GetWord(uint32_t uWord) const { return __atomic_load_n(Words() + uWord, __ATOMIC_ACQUIRE); }
    void SetWord(uint32_t uWord, uint32_t uValue) { __atomic_store_n(Words() + uWord, uValue, __ATOMIC_RELEASE); }
    uint32_t GetLock() const { return GetWord(kLockOffs); }
    uint32_t GetAddr() const { return GetWord(kAddrOffs); }
    uint32_t GetSize() const { return GetWord(kSizeOffs); }
    uint8_t* GetBase() const { return m_Base; }
    uint8_t* GetCursor() const { return m_Cursor; }
    uint8_t* GetLimit() const { return m_Limit; }

private:
    uint32_t* Words() const { return reinterpret_cast<uint32_t*>(m_Base); }

    uint8_t* m_Base = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_Limit = nullptr;
};

class File
{
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Creates (or opens) the named 4 MB object and maps its 16 views.
    HRESULT Open(const char* pszName);
    // Unmaps, closes and unlinks the object. Never fails.
    HRESULT Close();
    bool IsOpen() const { return m_Handle >= 0; }
    const std::string& GetName() const { return m_Name; }
    View& GetView(uint32_t i) { return m_Views[i]; }

    // The first free view, given the address and made pending; null when
    // none is free.
    View* ClaimReadView(uint32_t Addr);
    // Clears done views on the way; the first free one takes the address
    // and stays free (the game writes it). Null when none is free.
    View* ClaimWriteView(uint32_t Addr);

private:
    int m_Handle = -1;
    std::string m_Name;
    View m_Views[kViewCount];
};

// What the audit may pass to its process about reports. Every field empty
// by default: no log file, no report storage, no mail. A report goes only
// where configuration sends it.
struct ReportConfig
{
    std::string m_LogFile;
    std::string m_StoragePath;
    std::string m_MailServer;
    std::string m_Sender;
    std::string m_Recipients;
    std::string m_ReplyTo;
    std::string m_Subject;
};

// The transport's state.
extern File g_Files[kFile_Count];
// For the load and twin files and each channel: the current view and the
// read-ahead view.
extern View* g_ReadViews[2][kChannelCount][2];
extern View* g_SaveViews[kChannelCount];
extern uint32_t g_NextAddr;
// Each stream's active channels (by file index) and the ended flag; kept by
// the audit, cleared here when a channel fails.
extern uint8_t g_ActiveChannels[kFile_Count][kChannelCount];
extern bool g_bEnded;

View* ClaimReadView(uint32_t uFile, uint32_t Addr);
View* ClaimWriteView(uint32_t Addr);
// Reads count bytes of a load or twin channel across its chain of views;
// writes count bytes to a save channel, handing full views over. A failure
// clears the channel's active flag.
HRESULT ReadChannel(uint32_t uChannel, uint32_t uFile, void* pDest, uint32_t nCount);
HRESULT WriteChannel(uint32_t uChannel, const void* pSource, uint32_t nCount);

// Opens the files of the named streams, makes the quit semaphore and starts
// the audit process; CloseFiles signals the process, waits a moment for it to
// store what it holds, and closes and unlinks everything.
HRESULT Launch(const char* pszLoad, const char* pszTwin, const char* pszSave);
HRESULT CloseFiles();

// The audit process's command line, one argument an element.
std::vector<std::string> BuildCommandLine(const std::string& tool, const std::string& quit, const std::string& loadObject,
                                          const std::string& loadPath, const std::string& twinObject, const std::string& twinPath,
                                          const std::string& saveObject, const std::string& savePath, bool bQuiet, uint32_t uPid,
                                          const ReportConfig& rReports);

// Configuration of the process: its program (default "./audit") and the
// report settings.
void SetToolPath(const char* pszPath);
void SetReportConfig(const ReportConfig& rConfig);
// The sleep of the view wait (tests count sleeps instead of taking them).
using SleepHook = void (*)(uint32_t uMilliseconds);
void SetSleepHook(SleepHook pfnSleep);
} // namespace Audit
