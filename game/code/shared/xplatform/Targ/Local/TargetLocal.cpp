#include "xplatform/Targ/Local/TargetLocal.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "script/ScriptDatum.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XSaveFile.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"

namespace XPlatform
{
namespace
{
// A decimal 64-bit number below the parent, or the default when absent or
// not a number.
uint64_t ReadCode(const Script::Datum* pParent, const char* pszName, uint64_t uDefault)
{
    const Script::Datum* pNode = pParent->Find(pszName);
    if (!pNode)
        return uDefault;
    const char* pText = pNode->GetValue().GetText();
    uint64_t uValue = 0;
    const auto result = std::from_chars(pText, pText + pNode->GetValueLength(), uValue);
    return QOR_CHECK(result.ec == std::errc() && result.ptr == pText + pNode->GetValueLength(), "Code is a number")
               ? uValue
               : uDefault;
}

void ReadText(const Script::Datum* pParent, const char* pszName, std::string& text)
{
    if (const Script::Datum* pNode = pParent->Find(pszName))
        text = pNode->GetValue().GetText();
}
} // namespace

void LocalIdentity::Read(const Script::Datum* pConfig)
{
    if (const Script::Datum* pMap = pConfig ? pConfig->Find("StorageMap") : nullptr)
        for (int32_t i = 0; i < pMap->GetCount(); ++i)
            storageMap.emplace_back(pMap->GetChild(i)->GetName().GetText(), pMap->GetChild(i)->GetValue().GetText());
    const Script::Datum* pIdentity = pConfig ? pConfig->Find("local_identity") : nullptr;
    if (!pIdentity)
        return;
    uLoginCode = ReadCode(pIdentity, "login_code", uLoginCode);
    ReadText(pIdentity, "login_name", loginName);
    uGamerCode = ReadCode(pIdentity, "gamer_code", uGamerCode);
    ReadText(pIdentity, "gamer_name", gamerName);
    ReadText(pIdentity, "data_folder", dataFolder);
}

void SystemLocal::Attach(SwitchImpl* pSwitch, const LocalIdentity& identity)
{
    m_pSwitch = pSwitch;
    m_Identity = identity;
}

void SystemLocal::Answer(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
}

bool SystemLocal::Despatch(const Handle<DataPageImpl>& page)
{
    if (IsForm(*page, kForm_BridgeOpenReq))
    {
        // Signed in at once, as the one login of this machine.
        Handle<DataPageImpl> ack = CreatePage("BridgeOpenAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Running);
            Answer(ack);
        }
        Handle<DataPageImpl> login = CreatePage("BridgeInsertLogin");
        if (QOR_CHECK(login, "DataForm != 0"))
        {
            login->MustSetUint64("LoginCode", m_Identity.uLoginCode);
            login->MustSetText("LoginName", m_Identity.loginName.c_str());
            Answer(login);
        }
        return true;
    }
    if (IsForm(*page, kForm_OskOpenReq))
    {
        // The keyboard is the game's own on this system: the request goes to
        // the game side as "VkInputOpenReq", which hides nothing it types.
        Handle<DataPageImpl> open = CreatePage("VkInputOpenReq");
        if (QOR_CHECK(open, "DataForm != 0"))
        {
            open->MustSetBool("GamerUsed", page->MustGetBool("GamerUsed"));
            uint64_t uGamer = 0;
            page->GetUint64("GamerCode", uGamer);
            open->MustSetUint64("GamerCode", uGamer);
            open->MustSetUint32("MaxLen", page->MustGetUint32("MaxLen"));
            for (const char* pszText : {"Title", "Default", "Instructions", "Description"})
                open->MustSetString(pszText, page->MustGetString(pszText));
            open->MustSetBool("ForceFocus", page->MustGetBool("ForceFocus"));
            Answer(open);
        }
        return true;
    }
    // The rest of the relay, all of it bound for the game side: each page
    // becomes its counterpart with the same "Result" or "Input".
    struct Relay
    {
        ServiceForm eFrom;
        const char* pszTo;
        const char* pszField;
    };
    static const Relay s_aRelays[] = {
        {kForm_VkInputOpenAck, "OskOpenAck", "Result"},
        {kForm_VkInputDataSyn, "OskDataSyn", "Input"},
        {kForm_OskDataDen, "VkInputDataDen", "Input"},
        {kForm_OskKillReq, "VkInputKillReq", nullptr},
        {kForm_VkInputKillAck, "OskKillAck", "Result"},
    };
    for (const Relay& relay : s_aRelays)
    {
        if (!IsForm(*page, relay.eFrom))
            continue;
        Handle<DataPageImpl> out = CreatePage(relay.pszTo);
        if (QOR_CHECK(out, "DataForm != 0"))
        {
            if (relay.pszField && std::strcmp(relay.pszField, "Result") == 0)
                out->MustSetUint32("Result", page->MustGetUint32("Result"));
            else if (relay.pszField)
                out->MustSetString("Input", page->MustGetString("Input"));
            Answer(out);
        }
        return true;
    }
    if (IsForm(*page, kForm_BridgeKillReq))
    {
        Handle<DataPageImpl> ack = CreatePage("BridgeKillAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Success);
            Answer(ack);
        }
        return true;
    }
    return false;
}

PersistLocal::~PersistLocal()
{
    if (m_pFiles)
        m_pFiles->Release();
}

void PersistLocal::Attach(SwitchImpl* pSwitch, const LocalIdentity& identity)
{
    m_pSwitch = pSwitch;
    m_Identity = identity;
    if (!m_pFiles)
    {
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
    }
    m_pFiles->SetRoot(m_Identity.dataFolder.c_str());
}

std::string PersistLocal::PathOf(const DataPageImpl& file, uint64_t uGamerCode, bool* pbReadOnly) const
{
    const XtsVector<char> name = file.MustGetString("Name");
    const XtsVector<char> area = file.MustGetString("Area");
    // The name comes from the game's callers and saves: it may name one
    // file of the area and nothing else.
    const uint32_t uLength = name.GetTailSize() ? name.GetTailSize() - 1 : 0;
    if (uLength == 0 || uLength > kMaxName)
        return std::string();
    const std::string text(name.Begin(), uLength);
    if (text.find_first_of(std::string("/\\:\0", 4)) != std::string::npos || text.find("..") != std::string::npos)
        return std::string();
    const std::string areaText = area.Begin() ? area.Begin() : "";
    for (const auto& [mapped, kind] : m_Identity.storageMap)
    {
        if (mapped != areaText)
            continue;
        *pbReadOnly = kind == "Title";
        return (*pbReadOnly ? std::string("Title") : std::to_string(uGamerCode)) + "/" + text + ".dat";
    }
    return std::string();
}

void PersistLocal::Serve(DataPageImpl& file, uint64_t uGamerCode, ServiceForm eRequest)
{
    bool bReadOnly = false;
    const std::string path = PathOf(file, uGamerCode, &bReadOnly);
    const std::filesystem::path full = std::filesystem::path(m_Identity.dataFolder) / path;
    std::error_code error;
    const bool bExists = !path.empty() && std::filesystem::is_regular_file(full, error);
    Result uResult = path.empty() ? kResult_Failure : kResult_Success;
    if (!path.empty() && eRequest == kForm_StorageEnumReq && bExists)
    {
        file.MustSetUint64("FileCode", HashName(path.c_str()));
        const auto time = std::filesystem::last_write_time(full, error);
        file.MustSetUint64("Date", error ? 0 : static_cast<uint64_t>(time.time_since_epoch().count()));
    }
    else if (!path.empty() && eRequest == kForm_StorageLoadReq)
    {
        uResult = kResult_Failure;
        const uintmax_t uSize = bExists ? std::filesystem::file_size(full, error) : 0;
        IXStream* pStream = nullptr;
        if (bExists && !error && uSize <= kMaxFile && XSUCCEEDED(m_pFiles->OpenStream(path.c_str(), 1, &pStream)) &&
            pStream)
        {
            XtsVector<char> data;
            char* p = uSize ? data.SetSize(static_cast<uint32_t>(uSize)) : nullptr;
            uint32_t uRead = 0;
            if (!uSize || (p && XSUCCEEDED(pStream->Read(p, static_cast<uint32_t>(uSize), &uRead)) && uRead == uSize))
            {
                file.MustSetBuffer("Data", data);
                uResult = kResult_Success;
            }
        }
        if (pStream)
            pStream->Release();
    }
    else if (!path.empty() && eRequest == kForm_StorageSaveReq)
    {
        // Whole or not at all: the save goes to a temporary file that
        // replaces the old one only once it is complete.
        uResult = kResult_Failure;
        const XtsVector<char> data = file.MustGetBuffer("Data");
        XSaveFile save;
        uint32_t uWritten = 0;
        if (!bReadOnly && (std::filesystem::create_directories(full.parent_path(), error), true) &&
            XSUCCEEDED(save.Open(path.c_str(), m_pFiles, false)) &&
            XSUCCEEDED(save.GetStream()->Write(data.Begin(), data.GetTailSize(), &uWritten)) &&
            uWritten == data.GetTailSize() && XSUCCEEDED(save.Commit()))
            uResult = kResult_Success;
    }
    file.MustSetBool("Exists", !path.empty() && std::filesystem::is_regular_file(full, error));
    file.MustSetUint32("Result", uResult);
}

bool PersistLocal::Despatch(const Handle<DataPageImpl>& page)
{
    if (IsForm(*page, kForm_StorageOpenReq))
    {
        Handle<DataPageImpl> ack = CreatePage("StorageOpenAck");
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Result", kResult_Running);
            if (m_pSwitch)
                m_pSwitch->PostToMethods(ack);
        }
        return true;
    }
    static const struct
    {
        ServiceForm eRequest;
        const char* pszAck;
    } s_aRequests[] = {{kForm_StorageEnumReq, "StorageEnumAck"},
                       {kForm_StorageLoadReq, "StorageLoadAck"},
                       {kForm_StorageSaveReq, "StorageSaveAck"}};
    for (const auto& request : s_aRequests)
    {
        if (!IsForm(*page, request.eRequest))
            continue;
        const uint64_t uGamer = page->MustGetUint64("GamerCode");
        const HandleVector<ObjectImpl> files = page->MustGetVector("StorageFileDataList");
        Result uResult = kResult_Success;
        if (!QOR_CHECK(files.GetTailSize() != 0, "StorageFileDataList.GetTailSize()"))
            uResult = kResult_Failure;
        for (uint32_t i = 0; i < files.GetTailSize(); ++i)
        {
            ObjectImpl* pFile = files[i].Get();
            // File pages are data pages that report their own class.
            if (QOR_CHECK(pFile && pFile->IsKindOf(kClassId_FileData), "Object->IsKindOf(kClassId_FileData)"))
                Serve(*static_cast<DataPageImpl*>(pFile), uGamer, request.eRequest);
        }
        Handle<DataPageImpl> ack = CreatePage(request.pszAck);
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            ack->MustSetUint32("Gophid", page->MustGetUint32("Gophid"));
            ack->MustSetUint32("Result", uResult);
            ack->MustSetVector("StorageFileDataList", files);
            if (m_pSwitch)
                m_pSwitch->PostToMethods(ack);
        }
        return true;
    }
    return false;
}

Handle<TargetLocal> TargetLocal::Create(Script::Datum* pTargetConfig, DataDictImpl* pDict, SwitchImpl* pSwitch)
{
    Script::Datum* pSettings = new Script::Datum;
    pSettings->AddRef();
    Handle<OnlineLocal> online(new OnlineLocal);
    Handle<SystemLocal> system(new SystemLocal);
    Handle<PersistLocal> persist(new PersistLocal);
    online->Init(pSettings, pDict, pTargetConfig);
    system->Init(pTargetConfig, pDict);
    persist->Init(pTargetConfig, pDict);
    LocalIdentity identity;
    identity.Read(pTargetConfig);
    system->Attach(pSwitch, identity);
    persist->Attach(pSwitch, identity);
    Handle<TargetLocal> target(new TargetLocal);
    target->Init(pTargetConfig, pDict, online.Get(), system.Get(), persist.Get(), pSettings);
    pSettings->Release();
    return target;
}
} // namespace XPlatform
