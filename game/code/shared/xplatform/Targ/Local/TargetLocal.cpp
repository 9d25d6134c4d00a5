#include "xplatform/Targ/Local/TargetLocal.h"

#include <charconv>
#include <cstring>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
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
    Handle<TargetLocal> target(new TargetLocal);
    target->Init(pTargetConfig, pDict, online.Get(), system.Get(), persist.Get(), pSettings);
    pSettings->Release();
    return target;
}
} // namespace XPlatform
