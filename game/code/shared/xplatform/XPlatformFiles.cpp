/*
 * Sends enumerate, load and save requests to the storage service and reads their answers back by
 * index. Each Start asks MayStart first, then puts the new request in m_Gopher, where the result
 * and the answers are read from. The field getters go through Answer, which checks the index and
 * the page's class. For loads and saves, AddItem must fill and list the pages before Start passes
 * them on.
 */
#include "xplatform/XPlatformFiles.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/PlatformEnums.h"
#include "xplatform/Impl/StorageImpl.h"

namespace XPlatform
{
namespace
{
Handle<GamerImpl> ImplOf(const Gamer& gamer)
{
    return Handle<GamerImpl>(gamer.Get());
}

// The handles refer to the listed pages themselves, in list order, so the storage service gets the
// same objects that AddItem filled.
HandleVector<ObjectImpl> PagesOf(const XtsVector<Docket>& items)
{
    HandleVector<ObjectImpl> pages;
    for (const Docket& item : items)
        pages.PushBack(Handle<ObjectImpl>(item.GetObjectImpl()));
    return pages;
}
} // namespace

FileList::~FileList() = default;

Result FileList::GetResult() const
{
    return m_Gopher.GetResult();
}

uint32_t FileList::GetFileCount() const
{
    return m_Gopher.GetLength();
}

Docket FileList::Answer(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_Gopher.GetLength(), "Index < m_Gopher.GetLength()"))
        return Docket();
    // The answers are file-data pages, which report their own class rather
    // than the plain page's: a plain page assignment would leave them out.
    const Object answer = m_Gopher.GetAnswer(uIndex);
    ObjectImpl* pAnswer = answer.GetObjectImpl();
    // Either class is accepted, and the null test must come before IsKindOf. An answer of another
    // class ends as an empty handle, as a bad index does.
    if (pAnswer && (pAnswer->IsKindOf(kClassId_FileData) || pAnswer->IsKindOf(kClassId_DataPage)))
        return Docket(static_cast<DataPageImpl*>(pAnswer));
    return Docket();
}

XString FileList::GetName(uint32_t uIndex) const
{
    XString name;
    Answer(uIndex).GetString("Name", name);
    return name;
}

bool FileList::GetExists(uint32_t uIndex) const
{
    bool bExists = false;
    Answer(uIndex).GetBool("Exists", bExists);
    return bExists;
}

uint64_t FileList::GetGamerCode(uint32_t uIndex) const
{
    uint64_t uCode = 0;
    Answer(uIndex).GetUint64("GamerCode", uCode);
    return uCode;
}

// This is the outcome recorded in one answer page, separate from the whole request's result that
// the overload without an index returns.
Result FileList::GetResult(uint32_t uIndex) const
{
    uint32_t uResult = 0;
    Answer(uIndex).GetUint32("Result", uResult);
    return uResult;
}

uint64_t FileList::GetDate(uint32_t uIndex) const
{
    uint64_t uDate = 0;
    Answer(uIndex).GetUint64("Date", uDate);
    return uDate;
}

uint64_t FileList::GetFileCode(uint32_t uIndex) const
{
    uint64_t uCode = 0;
    Answer(uIndex).GetUint64("FileCode", uCode);
    return uCode;
}

bool FileList::MayStart() const
{
    // A request still in flight runs on; its answer must not be lost to a
    // second one.
    return QOR_CHECK(GetResult() != kResult_Pending, "GetResult() != kResult_Pending");
}

void FileEnum::Start(const Storage& storage, const Gamer& gamer, const std::vector<std::string>& names)
{
    if (!MayStart())
        return;
    // The new request replaces the old one, so earlier answers can no longer be read here. An
    // invalid storage leaves an empty Gopher, which reads as a failure rather than as pending.
    m_Gopher = storage.IsValid() ? Gopher(storage.Get()->Enum(ImplOf(gamer), names)) : Gopher();
}

void FileEnum::Start(const Storage& storage, const Gamer& gamer, const char* pszPayload, uint32_t uCount)
{
    if (!MayStart())
        return;
    m_Gopher = storage.IsValid() ? Gopher(storage.Get()->EnumNumbered(ImplOf(gamer), pszPayload, uCount)) : Gopher();
}

Docket FileEnum::GetFileData(uint32_t uIndex) const
{
    const Docket page = Answer(uIndex);
    // Stricter than Answer, which also lets plain data pages through; those come back empty here.
    return page.IsValid() && page.Get()->IsKindOf(kClassId_FileData) ? page : Docket();
}

void FileLoad::AddItem(const Docket& file, const char* pszSubTitle)
{
    if (!QOR_CHECK(file.IsValid(), "DataItem"))
        return;
    // The text is written into the page that the handle refers to, so other holders of that page
    // see it too.
    file.SetString("SubTitleText", pszSubTitle ? pszSubTitle : "");
    m_Items.PushBack(file);
}

void FileLoad::Start(const Storage& storage, const Gamer& gamer)
{
    if (!MayStart())
        return;
    // The list is kept after the start. Without ClearItems, the next Start sends the same pages
    // again along with those added since.
    m_Gopher = storage.IsValid() ? Gopher(storage.Get()->Load(ImplOf(gamer), PagesOf(m_Items))) : Gopher();
}

XtsVector<char> FileLoad::GetData(uint32_t uIndex) const
{
    XtsVector<char> data;
    Answer(uIndex).GetBuffer("Data", data);
    return data;
}

void FileSave::AddItem(const Docket& file, const XtsVector<char>& data, const char* pszTitle, const char* pszSubTitle,
                       const char* pszDesc)
{
    if (!QOR_CHECK(file.IsValid(), "DataItem"))
        return;
    // Data and texts live in the page, not in the list. Adding one page twice gives two entries
    // that both carry the second call's data.
    file.SetBuffer("Data", data);
    file.SetString("TitleText", pszTitle ? pszTitle : "");
    file.SetString("SubTitleText", pszSubTitle ? pszSubTitle : "");
    file.SetString("DescText", pszDesc ? pszDesc : "");
    m_Items.PushBack(file);
}

void FileSave::Start(const Storage& storage, const Gamer& gamer)
{
    if (!MayStart())
        return;
    m_Gopher = storage.IsValid() ? Gopher(storage.Get()->Save(ImplOf(gamer), PagesOf(m_Items))) : Gopher();
}
} // namespace XPlatform
