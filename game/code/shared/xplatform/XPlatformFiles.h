// The file requests through which the save manager and the front end
// enumerate, load and save their stored files: each wraps one asynchronous
// request of the storage service. An object is started once, polled by its
// owner until its result is no longer kResult_Pending, and its answers (one
// file page each) are then read by index. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/XPlatformHandle.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"

namespace XPlatform
{
class FileList
{
public:
    FileList() = default;
    virtual ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    // Moved with its ticket (the owner's records move in their vector).
    FileList(FileList&&) = default;
    FileList& operator=(FileList&&) = default;

    // The ticket's result; kResult_Failure when nothing was ever started.
    Result GetResult() const;
    // The answers the ticket holds (0 without a ticket).
    uint32_t GetFileCount() const;
    // Fields of answer page uIndex (asserted below GetFileCount); their
    // defaults without such a page.
    XString GetName(uint32_t uIndex) const;
    bool GetExists(uint32_t uIndex) const;
    uint64_t GetGamerCode(uint32_t uIndex) const;
    Result GetResult(uint32_t uIndex) const;
    // The file's time stamp (the local target's last write time).
    uint64_t GetDate(uint32_t uIndex) const;
    uint64_t GetFileCode(uint32_t uIndex) const;

protected:
    // The answer page at the index, or an empty handle (reported when the
    // index is out of range).
    Docket Answer(uint32_t uIndex) const;
    // Refused (reported) while a request still runs; true when the caller
    // may send a new one.
    bool MayStart() const;

    Gopher m_Gopher;
};

class FileEnum : public FileList
{
public:
    // Enumerates the named groups' files of the gamer.
    void Start(const Storage& storage, const Gamer& gamer, const std::vector<std::string>& names);
    // Enumerates "<payload>1" to "<payload><count>".
    void Start(const Storage& storage, const Gamer& gamer, const char* pszPayload, uint32_t uCount);
    // The answer page itself when it is a file page; else an empty handle.
    Docket GetFileData(uint32_t uIndex) const;
};

class FileLoad : public FileList
{
public:
    // Sets the page's "SubTitleText" and lists it.
    void AddItem(const Docket& file, const char* pszSubTitle);
    void ClearItems() { m_Items.Clear(); }
    uint32_t GetItemCount() const { return m_Items.GetTailSize(); }
    void Start(const Storage& storage, const Gamer& gamer);
    // A copy of answer page uIndex's "Data"; empty when it has none.
    XtsVector<char> GetData(uint32_t uIndex) const;

private:
    XtsVector<Docket> m_Items;
};

class FileSave : public FileList
{
public:
    // Sets the page's "Data" and three display texts and lists it; an
    // empty page is reported and not listed.
    void AddItem(const Docket& file, const XtsVector<char>& data, const char* pszTitle, const char* pszSubTitle,
                 const char* pszDesc);
    void ClearItems() { m_Items.Clear(); }
    uint32_t GetItemCount() const { return m_Items.GetTailSize(); }
    void Start(const Storage& storage, const Gamer& gamer);

private:
    XtsVector<Docket> m_Items;
};
} // namespace XPlatform
