/*
 * Turns enumerate, load and save calls into request pages and completes their tickets when the
 * answers come back. Setup must run first, since it supplies the matron and the configuration
 * branch that names the files. Each call takes the gamer, gathers or receives file pages and goes
 * through Request, which remembers the pending ticket. Despatch later matches an answer to that
 * ticket by its id, so several requests may be in flight and be answered in any order.
 */
#include "xplatform/Impl/StorageImpl.h"

#include <algorithm>
#include <strings.h>

#include "script/ScriptDatum.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_StorageRealm = RegisterRealm("XPlatform::Storage");

// No kill and no stop forms: the storage ends once its children have.
const MethodImpl::Cycle c_StorageCycle = {"StorageOpenReq", "StorageOpenAck", nullptr, nullptr, nullptr, nullptr};
} // namespace

StorageImpl::StorageImpl() : MethodImpl(nullptr, &c_StorageCycle) {}

void StorageImpl::Setup(MethodImpl* pParent)
{
    if (!QOR_CHECK(pParent != nullptr, "Parent != 0"))
        return;
    // The matron comes first because the configuration is reached through it; the parent takes the
    // storage in only after both are set.
    SetMatron(pParent->GetMatron());
    const Script::Datum* pConfig = GetMatron() ? GetMatron()->GetConfig() : nullptr;
    // This points into the matron's configuration and takes no reference, so the configuration has
    // to outlive its use here.
    m_pStorageRoot = pConfig ? pConfig->Find("StorageRoot") : nullptr;
    QOR_CHECK(m_pStorageRoot != nullptr, "m_StorageRoot");
    pParent->AddChild(this);
}

// Despatch compares incoming pages with these codes, which are 0 until this has run.
void StorageImpl::CacheForms()
{
    const Handle<DataDictImpl>& dict = GetMatron()->GetDataDict();
    m_EnumAck = dict->GetRequiredCode("StorageEnumAck");
    m_LoadAck = dict->GetRequiredCode("StorageLoadAck");
    m_SaveAck = dict->GetRequiredCode("StorageSaveAck");
}

const Script::Datum* StorageImpl::Find(const char* pszName, const Script::Datum* pNode)
{
    // A missing storage root ends here as well: the lookup gives null, and the enumeration returns
    // a failed ticket.
    if (!pNode)
        return nullptr;
    if (strcasecmp(pNode->GetName().GetText(), pszName ? pszName : "") == 0)
        return pNode;
    for (int32_t i = 0; i < pNode->GetCount(); ++i)
        if (const Script::Datum* pFound = Find(pszName, pNode->GetChild(i)))
            return pFound;
    return nullptr;
}

Handle<ObjectImpl> StorageImpl::CreateFilePage(uint64_t uGamerCode, const char* pszName, const char* pszArea) const
{
    const Handle<DataDictImpl>& dict = GetMatron()->GetDataDict();
    const Handle<DataFormImpl> form = dict->GetForm(dict->GetRequiredCode("StorageFileData"));
    if (!form)
        return {};
    Handle<FileDataImpl> file(new FileDataImpl(form.Get()));
    file->MustSetUint64("GamerCode", uGamerCode);
    file->MustSetText("Name", pszName);
    file->MustSetText("Area", pszArea);
    return Handle<ObjectImpl>(std::move(file));
}

void StorageImpl::AddFiles(const Script::Datum* pNode)
{
    // Leaves only, depth first: a group without children is one file.
    if (pNode->GetCount() == 0)
    {
        // The page carries the current gamer's code, so TakeGamer has to succeed before this is
        // called.
        m_FileDataList.PushBack(
            CreateFilePage(m_Gamer->GetGamerCode(), pNode->GetName().GetText(), pNode->GetValue().GetText()));
        return;
    }
    for (int32_t i = 0; i < pNode->GetCount(); ++i)
        AddFiles(pNode->GetChild(i));
}

Handle<GopherImpl> StorageImpl::Failed() const
{
    // This ticket has id 0, never enters m_Pending and is complete before the caller sees it, so
    // callers handle failure the same way as an answered request.
    Handle<GopherImpl> gopher(new GopherImpl(0, QorGetMilliseconds()));
    gopher->Complete(kResult_Failure, {});
    return gopher;
}

bool StorageImpl::TakeGamer(const Handle<GamerImpl>& gamer)
{
    if (!QOR_CHECK(gamer, "Gamer != 0"))
        return false;
    m_Gamer = gamer;
    return true;
}

Handle<GopherImpl> StorageImpl::Enum(const Handle<GamerImpl>& gamer, const std::vector<std::string>& groups)
{
    if (!TakeGamer(gamer))
        return Failed();
    std::vector<const Script::Datum*> found;
    for (const std::string& name : groups)
    {
        // All groups are looked up before the list is replaced, so one missing name fails the
        // whole request and leaves m_FileDataList as it was.
        found.push_back(Find(name.c_str(), m_pStorageRoot));
        // No request is built from a group that is not there.
        if (!QOR_CHECK(found.back() != nullptr, "dat"))
            return Failed();
    }
    // A new list: the one stored in an earlier request stays as it was sent.
    m_FileDataList = HandleVector<ObjectImpl>();
    // Files follow the order of the names asked for, and nothing removes repeats: a group named
    // twice puts its files in the list twice.
    for (const Script::Datum* pGroup : found)
        AddFiles(pGroup);
    return Request("StorageEnumReq", m_EnumAck, m_FileDataList);
}

Handle<GopherImpl> StorageImpl::EnumNumbered(const Handle<GamerImpl>& gamer, const char* pszGroup, uint32_t uCount)
{
    if (!TakeGamer(gamer))
        return Failed();
    const Script::Datum* pGroup = Find(pszGroup, m_pStorageRoot);
    if (!QOR_CHECK(pGroup != nullptr, "dat"))
        return Failed();
    m_FileDataList = HandleVector<ObjectImpl>();
    for (uint32_t i = 1; i <= uCount; ++i)
    {
        // The name is built from the configuration's spelling, not the caller's: asking for "save"
        // with a count of 3 where the node is "Save" gives "Save1", "Save2" and "Save3". A count
        // of 0 sends an empty list.
        const std::string name = std::string(pGroup->GetName().GetText()) + std::to_string(i);
        m_FileDataList.PushBack(CreateFilePage(gamer->GetGamerCode(), name.c_str(), pGroup->GetValue().GetText()));
    }
    return Request("StorageEnumReq", m_EnumAck, m_FileDataList);
}

Handle<GopherImpl> StorageImpl::Load(const Handle<GamerImpl>& gamer, const HandleVector<ObjectImpl>& files)
{
    return TakeGamer(gamer) ? Request("StorageLoadReq", m_LoadAck, files) : Failed();
}

Handle<GopherImpl> StorageImpl::Save(const Handle<GamerImpl>& gamer, const HandleVector<ObjectImpl>& files)
{
    return TakeGamer(gamer) ? Request("StorageSaveReq", m_SaveAck, files) : Failed();
}

Handle<GopherImpl> StorageImpl::Request(const char* pszForm, uint32_t uAckCode, const HandleVector<ObjectImpl>& files)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataPage != 0"))
        return Failed();
    page->MustSetUint64("GamerCode", m_Gamer->GetGamerCode());
    page->MustSetVector("StorageFileDataList", files);
    // Every request in flight completes by its own ticket; the expectation
    // only follows the first of them.
    if (GetTickerExpect() == 0 && uAckCode != 0)
        Expect(uAckCode);
    Handle<GopherImpl> gopher = Send(page);
    // Send may return no ticket or one that is already complete; only a pending one has an answer
    // to wait for.
    if (gopher && gopher->PeekResult() == kResult_Pending)
        m_Pending.push_back(gopher);
    return gopher;
}

bool StorageImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    if (DespatchCycle(page))
        return true;
    const uint32_t uCode = page->GetFormCode();
    // The zero test matters because the cached codes start at 0: without it, a page with code 0
    // would pass for an acknowledgement before the codes are cached.
    if (uCode == 0 || (uCode != m_EnumAck && uCode != m_LoadAck && uCode != m_SaveAck))
        return DespatchChildren(page);
    const Result uResult = page->MustGetUint32("Result");
    // An answer of another kind than the expected one leaves the expectation running, yet still
    // completes its own ticket below.
    if (GetTickerExpect() == uCode)
        Acknowledge(uResult);
    const HandleVector<ObjectImpl> files = page->MustGetVector("StorageFileDataList");
    for (uint32_t i = 0; i < files.GetTailSize(); ++i)
        QOR_CHECK(files[i] && files[i]->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)");
    // The ticket the answer names completes, whichever request the
    // expectation follows, so that no request in flight is left waiting.
    const uint32_t uId = page->MustGetUint32("Gophid");
    const auto it = std::find_if(m_Pending.begin(), m_Pending.end(),
                                 [uId](const Handle<GopherImpl>& g) { return g->GetId() == uId; });
    if (it != m_Pending.end())
    {
        // The copy keeps the ticket alive, since erasing the entry drops the reference held by the
        // list.
        const Handle<GopherImpl> gopher = *it;
        m_Pending.erase(it);
        GetMatron()->UnlistGopher(gopher.Get());
        if (gopher->PeekResult() == kResult_Pending)
            gopher->Complete(uResult, files);
    }
    return true;
}
} // namespace XPlatform
