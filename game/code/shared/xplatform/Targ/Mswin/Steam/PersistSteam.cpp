#include "xplatform/Targ/Mswin/Steam/PersistSteam.h"

#include <cstring>
#include <vector>

#include "script/ScriptDatum.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
const char* const c_pszVersionFile = "version.dat";
const char* const c_pszCacheFile = "special.dat";
const char* const c_pszTitleFile = "dlcInfo.txt";

std::string TextOf(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}

// "<name>.dat" in a buffer of the stored names' room; empty when the name
// does not fit (such a file is never stored under a cut name).
std::string StoredNameOf(const std::string& name)
{
    char aName[PersistSteam::kNameRoom];
    const int n = QorSnprintf(aName, sizeof(aName), "%s.dat", name.c_str());
    return n > 0 && static_cast<uint32_t>(n) < sizeof(aName) ? std::string(aName) : std::string();
}

bool WriteVersion(Steam::ISteamRemoteStorage* pStorage)
{
    const uint8_t aVersion[4] = {PersistSteam::kStoredVersion & 0xFF, (PersistSteam::kStoredVersion >> 8) & 0xFF,
                                 (PersistSteam::kStoredVersion >> 16) & 0xFF, PersistSteam::kStoredVersion >> 24};
    return pStorage->FileWrite(c_pszVersionFile, aVersion, sizeof(aVersion));
}

bool HasVersion(Steam::ISteamRemoteStorage* pStorage)
{
    uint8_t aVersion[4] = {};
    if (!pStorage->FileExists(c_pszVersionFile) ||
        pStorage->FileRead(c_pszVersionFile, aVersion, sizeof(aVersion)) != static_cast<int32_t>(sizeof(aVersion)))
        return false;
    const uint32_t uVersion = static_cast<uint32_t>(aVersion[0]) | static_cast<uint32_t>(aVersion[1]) << 8 |
                              static_cast<uint32_t>(aVersion[2]) << 16 | static_cast<uint32_t>(aVersion[3]) << 24;
    return uVersion == PersistSteam::kStoredVersion;
}

// The whole stored file, or false.
bool ReadWhole(Steam::ISteamRemoteStorage* pStorage, const std::string& name, XtsVector<char>& data)
{
    const int32_t nSize = pStorage->GetFileSize(name.c_str());
    if (nSize < 0)
        return false;
    data.Clear();
    if (nSize == 0)
        return true;
    char* pBytes = data.SetSize(static_cast<uint32_t>(nSize));
    return pBytes && pStorage->FileRead(name.c_str(), pBytes, nSize) == nSize;
}
} // namespace

PersistSteam::PersistSteam() = default;

PersistSteam::~PersistSteam()
{
    m_TitleCompleted.Cancel();
    if (m_hTitleRequest)
        if (Steam::ISteamHTTP* pHttp = Steam::SteamHTTP())
            pHttp->ReleaseHTTPRequest(m_hTitleRequest);
}

void PersistSteam::Attach(SwitchImpl* pSwitch, OnlineSteam* pOnline)
{
    m_pSwitch = pSwitch;
    m_pOnline = pOnline;
}

bool PersistSteam::TitleDataOf(const uint8_t* pBody, size_t uSize, XtsVector<char>& data)
{
    data.Clear();
    if (uSize == 0 || uSize > kMaxTitleBytes || !pBody)
        return false;
    char* pBytes = data.SetSize(static_cast<uint32_t>(uSize + 1));
    if (!pBytes)
        return false;
    std::memcpy(pBytes, pBody, uSize);
    pBytes[uSize] = '\0';
    return true;
}

bool PersistSteam::TitleAddressOf(const std::string& base, std::string& address)
{
    char aAddress[kNameRoom];
    const int n = QorSnprintf(aAddress, sizeof(aAddress), "%s%s", base.c_str(), c_pszTitleFile);
    address = n > 0 && static_cast<uint32_t>(n) < sizeof(aAddress) ? std::string(aAddress) : std::string();
    return !address.empty();
}

bool PersistSteam::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    const DataPageImpl& p = *page;
    if (IsForm(p, kForm_StorageOpenReq))
        Despatch_StorageOpenReq(p);
    else if (IsForm(p, kForm_StorageEnumReq))
        Despatch_StorageEnumReq(p);
    else if (IsForm(p, kForm_StorageLoadReq))
        Despatch_StorageLoadReq(p);
    else if (IsForm(p, kForm_StorageSaveReq))
        Despatch_StorageSaveReq(p);
    else
        return false;
    return true;
}

void PersistSteam::Despatch_StorageOpenReq(const DataPageImpl&)
{
    // The store is open while the target runs: a failed open would send the
    // game round its recovery, signing out and in again.
    Handle<DataPageImpl> ack = CreatePage("StorageOpenAck");
    if (!QOR_CHECK(ack, "DataForm != 0"))
        return;
    ack->MustSetUint32("Result", kResult_Running);
    if (m_pSwitch)
        m_pSwitch->PostToMethods(ack);
}

HandleVector<ObjectImpl> PersistSteam::FilesOf(const DataPageImpl& page) const
{
    const HandleVector<ObjectImpl> files = page.MustGetVector("StorageFileDataList");
    QOR_CHECK(files.GetTailSize() != 0, "StorageFileDataList.GetTailSize()");
    return files;
}

std::string PersistSteam::KindOf(const DataPageImpl& file) const
{
    const std::string area = TextOf(file, "Area");
    const Script::Datum* pMap = GetConfig() ? GetConfig()->Find("StorageMap") : nullptr;
    if (!QOR_CHECK(pMap, "StorageMap != 0"))
        return std::string();
    const Script::Datum* pKind = area.empty() ? nullptr : pMap->GetChild(area.c_str());
    if (!QOR_CHECK(pKind, "the storage area is in StorageMap"))
        return std::string();
    return std::string(pKind->GetValue().GetText(), pKind->GetValueLength());
}

void PersistSteam::Answer(const char* pszAck, uint32_t uGophid, const HandleVector<ObjectImpl>& files, Result uResult)
{
    Handle<DataPageImpl> ack = CreatePage(pszAck);
    if (!QOR_CHECK(ack, "DataForm != 0"))
        return;
    ack->MustSetVector("StorageFileDataList", files);
    ack->MustSetUint32("Gophid", uGophid);
    ack->MustSetUint32("Result", uResult);
    if (m_pSwitch)
        m_pSwitch->PostToMethods(ack);
}

// ---------------------------------------------------------------- saving

bool PersistSteam::SaveFile(DataPageImpl& file)
{
    Steam::ISteamRemoteStorage* pStorage = Steam::SteamRemoteStorage();
    const std::string name = TextOf(file, "Name");
    const std::string stored = StoredNameOf(name);
    if (!pStorage || stored.empty())
        return false;
    const XtsVector<char> data = file.MustGetBuffer("Data");
    if (!pStorage->FileWrite(stored.c_str(), data.Begin(), static_cast<int32_t>(data.GetTailSize())))
        return false;
    // The score cache travels with the main save; a save that could not
    // keep it, or the stored format's number, has failed: a later load
    // would otherwise find a file it refuses.
    if (name == "MainData" && m_pOnline)
    {
        std::vector<uint8_t> cache;
        m_pOnline->Leaderboard().GetCache(cache);
        if (!pStorage->FileWrite(c_pszCacheFile, cache.data(), static_cast<int32_t>(cache.size())))
            return false;
    }
    return WriteVersion(pStorage);
}

void PersistSteam::Despatch_StorageSaveReq(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> files = FilesOf(page);
    Result uOverall = files.GetTailSize() ? kResult_Success : kResult_Failure;
    for (uint32_t i = 0; i < files.GetTailSize(); ++i)
    {
        ObjectImpl* pObject = files[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)"))
        {
            uOverall = kResult_Failure;
            continue;
        }
        auto& file = *static_cast<DataPageImpl*>(pObject);
        page.MustGetUint64("GamerCode");
        // The storage kind plays no part: a save always goes to the service.
        KindOf(file);
        const bool bSaved = SaveFile(file);
        file.MustSetUint32("Result", bSaved ? kResult_Success : kResult_Failure);
        if (!bSaved)
            uOverall = kResult_Failure;
        // The answer does not carry the saved bytes back.
        file.MustSetBuffer("Data", XtsVector<char>());
    }
    Answer("StorageSaveAck", page.MustGetUint32("Gophid"), files, uOverall);
}

// ---------------------------------------------------------------- loading

bool PersistSteam::LoadFile(DataPageImpl& file)
{
    Steam::ISteamRemoteStorage* pStorage = Steam::SteamRemoteStorage();
    const std::string name = TextOf(file, "Name");
    const std::string stored = StoredNameOf(name);
    if (!pStorage || stored.empty() || !pStorage->FileExists(stored.c_str()))
        return false;
    // A file stored in another format is refused, and kept: the player's
    // data is never deleted because this build cannot read it.
    if (!HasVersion(pStorage))
        return false;
    XtsVector<char> data;
    if (!ReadWhole(pStorage, stored, data))
        return false;
    file.MustSetBuffer("Data", data);
    if (name == "MainData" && m_pOnline && pStorage->FileExists(c_pszCacheFile))
    {
        XtsVector<char> cache;
        if (ReadWhole(pStorage, c_pszCacheFile, cache))
            m_pOnline->Leaderboard().RestoreCache(reinterpret_cast<const uint8_t*>(cache.Begin()), cache.GetTailSize());
    }
    return true;
}

void PersistSteam::Despatch_StorageLoadReq(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> files = FilesOf(page);
    const uint32_t uGophid = page.MustGetUint32("Gophid");
    Result uOverall = files.GetTailSize() ? kResult_Success : kResult_Failure;
    bool bAnswerNow = true;
    for (uint32_t i = 0; i < files.GetTailSize(); ++i)
    {
        ObjectImpl* pObject = files[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)"))
        {
            uOverall = kResult_Failure;
            continue;
        }
        auto& file = *static_cast<DataPageImpl*>(pObject);
        if (IsTitle(file))
        {
            TakeTitleFile(file, uGophid, files, false, bAnswerNow);
            continue;
        }
        const bool bLoaded = LoadFile(file);
        file.MustSetUint32("Result", bLoaded ? kResult_Success : kResult_Failure);
        if (!bLoaded)
            uOverall = kResult_Failure;
    }
    if (bAnswerNow)
        Answer("StorageLoadAck", uGophid, files, uOverall);
}

// ---------------------------------------------------------------- enumerating

void PersistSteam::Despatch_StorageEnumReq(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> files = FilesOf(page);
    const uint32_t uGophid = page.MustGetUint32("Gophid");
    Steam::ISteamRemoteStorage* pStorage = Steam::SteamRemoteStorage();
    bool bAnswerNow = true;
    for (uint32_t i = 0; i < files.GetTailSize(); ++i)
    {
        ObjectImpl* pObject = files[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)"))
            continue;
        auto& file = *static_cast<DataPageImpl*>(pObject);
        if (IsTitle(file))
        {
            TakeTitleFile(file, uGophid, files, true, bAnswerNow);
            continue;
        }
        // A file never saved is absent: the save manager then starts the
        // player afresh instead of failing a load.
        const std::string stored = StoredNameOf(TextOf(file, "Name"));
        file.MustSetBool("Exists", pStorage && !stored.empty() && pStorage->FileExists(stored.c_str()));
        file.MustSetUint64("FileCode", 0);
        file.MustSetUint64("Date", 0);
        file.MustSetUint32("Result", kResult_Success);
    }
    if (bAnswerNow)
        Answer("StorageEnumAck", uGophid, files, kResult_Success);
}

// ---------------------------------------------------------------- title data

void PersistSteam::TakeTitleFile(DataPageImpl& file, uint32_t uGophid, const HandleVector<ObjectImpl>& files, bool bEnum,
                                 bool& bAnswerNow)
{
    // The answer follows the download; a download that cannot start fails
    // its file at once. One title file is fetched a request.
    if (bAnswerNow && StartTitleDownload(uGophid, files, bEnum))
    {
        bAnswerNow = false;
        return;
    }
    file.MustSetBool("Exists", false);
    file.MustSetUint32("Result", kResult_Failure);
}

bool PersistSteam::StartTitleDownload(uint32_t uGophid, const HandleVector<ObjectImpl>& files, bool bEnum)
{
    // A newer request does not leave an older one waiting for ever.
    if (m_bTitlePending)
        AnswerTitle(kResult_Failure);
    const Script::Datum* pUrls = GetConfig() ? GetConfig()->Find("URLs") : nullptr;
    const Script::Datum* pBase = pUrls ? pUrls->GetChild("URL_External") : nullptr;
    if (!QOR_CHECK(pBase, "URLs.URL_External"))
        return false;
    std::string address;
    if (!QOR_CHECK(TitleAddressOf(std::string(pBase->GetValue().GetText(), pBase->GetValueLength()), address),
                   "the title data's address fits its 256 bytes"))
        return false;
    Steam::ISteamHTTP* pHttp = Steam::SteamHTTP();
    if (!pHttp)
        return false;
    const Steam::HTTPRequestHandle hRequest = pHttp->CreateHTTPRequest(1, address.c_str());
    Steam::SteamAPICall_t hCall = Steam::k_uAPICallInvalid;
    if (!hRequest || !pHttp->SetHTTPRequestContextValue(hRequest, kTitleContext) ||
        !pHttp->SendHTTPRequest(hRequest, &hCall))
    {
        if (hRequest)
            pHttp->ReleaseHTTPRequest(hRequest);
        return false;
    }
    m_bTitlePending = true;
    m_uTitleGophid = uGophid;
    m_TitleFiles = files;
    m_bTitleEnum = bEnum;
    m_hTitleRequest = hRequest;
    m_TitleCompleted.Set(hCall, this, &PersistSteam::OnHTTPRequestCompleted);
    return true;
}

void PersistSteam::AnswerTitle(Result uResult)
{
    m_TitleCompleted.Cancel();
    if (m_hTitleRequest)
        if (Steam::ISteamHTTP* pHttp = Steam::SteamHTTP())
            pHttp->ReleaseHTTPRequest(m_hTitleRequest);
    m_hTitleRequest = 0;
    const HandleVector<ObjectImpl> files = m_TitleFiles;
    m_TitleFiles = HandleVector<ObjectImpl>();
    m_bTitlePending = false;
    if (uResult != kResult_Success)
        for (uint32_t i = 0; i < files.GetTailSize(); ++i)
        {
            ObjectImpl* pObject = files[i].Get();
            if (pObject && pObject->IsKindOf(kClassId_FileData) && IsTitle(*static_cast<DataPageImpl*>(pObject)))
            {
                static_cast<DataPageImpl*>(pObject)->MustSetBool("Exists", false);
                static_cast<DataPageImpl*>(pObject)->MustSetUint32("Result", kResult_Failure);
            }
        }
    Answer(m_bTitleEnum ? "StorageEnumAck" : "StorageLoadAck", m_uTitleGophid, files, uResult);
}

void PersistSteam::OnHTTPRequestCompleted(Steam::HTTPRequestCompleted_t* pResult, bool bIOFailure)
{
    if (!m_bTitlePending)
        return;
    Steam::ISteamHTTP* pHttp = Steam::SteamHTTP();
    DataPageImpl* pFile = nullptr;
    for (uint32_t i = 0; i < m_TitleFiles.GetTailSize() && !pFile; ++i)
    {
        ObjectImpl* pObject = m_TitleFiles[i].Get();
        if (pObject && pObject->IsKindOf(kClassId_FileData) && IsTitle(*static_cast<DataPageImpl*>(pObject)))
            pFile = static_cast<DataPageImpl*>(pObject);
    }
    const bool bArrived = !bIOFailure && pResult && pResult->m_ContextValue == kTitleContext &&
                          pResult->m_StatusCode == 200 && pHttp;
    uint32_t uSize = 0;
    bool bGood = bArrived && pFile && pHttp->GetHTTPResponseBodySize(m_hTitleRequest, &uSize) && uSize != 0 &&
                 uSize <= kMaxTitleBytes;
    if (bGood && !m_bTitleEnum)
    {
        // The body is read into a buffer of its own size only, and the
        // file's data is the body with one 0 after it.
        std::vector<uint8_t> body(uSize);
        XtsVector<char> data;
        bGood = pHttp->GetHTTPResponseBodyData(m_hTitleRequest, body.data(), uSize) &&
                TitleDataOf(body.data(), body.size(), data);
        if (bGood)
            pFile->MustSetBuffer("Data", data);
    }
    if (pFile)
    {
        pFile->MustSetBool("Exists", bGood);
        pFile->MustSetUint32("Result", bGood ? kResult_Success : kResult_Failure);
    }
    if (!pFile)
    {
        // No title file waits in the list: nothing to answer for it.
        m_bTitlePending = false;
        m_TitleFiles = HandleVector<ObjectImpl>();
        if (pHttp && m_hTitleRequest)
            pHttp->ReleaseHTTPRequest(m_hTitleRequest);
        m_hTitleRequest = 0;
        return;
    }
    AnswerTitle(bGood ? kResult_Success : kResult_Failure);
}
} // namespace XPlatform
