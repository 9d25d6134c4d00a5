/*
 * Connects to a platform target and turns the target's login notices into a list of LoginImpl
 * objects. Connect settles which target is meant and has its settings loaded, CacheForms looks up
 * the codes of the three notices, and Despatch compares incoming pages with those codes. A page is
 * tried on the open and kill cycle first, then on the logins, then on the children, which is how
 * it reaches a ConfabImpl added under the bridge.
 */
#include "xplatform/Impl/BridgeImpl.h"

#include <algorithm>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_BridgeRealm = RegisterRealm("XPlatform::Bridge");
[[maybe_unused]] const int32_t s_LoginRealm = RegisterRealm("XPlatform::Login");

const MethodImpl::Cycle c_BridgeCycle = {"BridgeOpenReq", "BridgeOpenAck", "BridgeKillReq",
                                         "BridgeKillAck", "BridgeStopRst", nullptr};
} // namespace

LoginImpl::LoginImpl(uint64_t uCode, const char* pszName) : m_Code(uCode), m_Name(pszName ? pszName : "") {}

BridgeImpl::BridgeImpl() : MethodImpl(nullptr, &c_BridgeCycle) {}

void BridgeImpl::Setup(MatronImpl* pMatron, const char* pszTargetName)
{
    SetMatron(pMatron);
    m_TargetName = pszTargetName ? pszTargetName : "";
    if (QOR_CHECK(pMatron != nullptr, "Matron != 0"))
        pMatron->AddChild(this);
}

bool BridgeImpl::Connect()
{
    MatronImpl* pMatron = GetMatron();
    const Script::Datum* pTargets = pMatron->GetConfig()->Find("targets");
    if (!QOR_CHECK(pTargets != nullptr, "Search != 0"))
        return false;
    const Script::Datum* pChosen = nullptr;
    if (!m_TargetName.empty())
    {
        const int32_t nIndex = pTargets->IndexOf(m_TargetName.c_str());
        pChosen = nIndex >= 0 ? pTargets->GetChild(nIndex) : nullptr;
        if (!QOR_CHECK(pChosen != nullptr, "Search != 0"))
            return false;
    }
    else
    {
        if (!QOR_CHECK(pMatron->IsAutoBridge(), "m_Matron->IsAutoBridge()") ||
            !QOR_CHECK(pTargets->GetCount() != 0, "Search->GetCount() != 0"))
            return false;
        pChosen = pTargets->GetChild(0);
        // The chosen name is stored, so SelectTarget below gets a real name and a later Connect on
        // this object looks for the same target by name.
        m_TargetName = pChosen->GetName().GetText();
    }
    // The entry's value, not its name, tells the matron what to load. If that fails, the switch is
    // left as it was.
    if (!pMatron->LoadTargetConfig(pChosen->GetValue().GetText()))
        return false;
    const Handle<SwitchImpl>& sw = pMatron->GetSwitch();
    if (!QOR_CHECK(sw, "m_Switch != 0"))
        return false;
    sw->SelectTarget(m_TargetName.c_str(), pMatron->GetConfig());
    return true;
}

void BridgeImpl::CacheForms()
{
    const Handle<DataDictImpl>& dict = GetMatron()->GetDataDict();
    m_InsertCode = dict->GetRequiredCode("BridgeInsertLogin");
    m_UpdateCode = dict->GetRequiredCode("BridgeUpdateLogin");
    m_RemoveCode = dict->GetRequiredCode("BridgeRemoveLogin");
}

void BridgeImpl::OnEnded()
{
    // Setup can have been given no matron, in which case there is no group to drop.
    if (GetMatron())
        GetMatron()->RemoveForms("Bridge");
}

bool BridgeImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    if (DespatchCycle(page))
        return true;
    const uint32_t uCode = page->GetFormCode();
    // The codes are 0 until CacheForms has run; without the first test a page whose code is 0
    // would match them.
    if (uCode != 0 && (uCode == m_InsertCode || uCode == m_UpdateCode || uCode == m_RemoveCode))
    {
        const uint64_t uLogin = page->MustGetUint64("LoginCode");
        const auto it = std::find_if(m_Logins.begin(), m_Logins.end(),
                                     [uLogin](const Handle<LoginImpl>& l) { return l->GetCode() == uLogin; });
        if (uCode == m_InsertCode)
        {
            // A second insert of a known code keeps the first login.
            if (it == m_Logins.end())
            {
                // The string returned by MustGetString lives until this statement ends, which is
                // long enough because LoginImpl copies the name.
                Handle<LoginImpl> login(new LoginImpl(uLogin, page->MustGetString("LoginName").Begin()));
                login->SetData(page->MustGetPage("TargetLoginData"));
                m_Logins.push_back(login);
            }
        }
        else if (it != m_Logins.end())
        {
            if (uCode == m_UpdateCode)
                (*it)->SetData(page->MustGetPage("TargetLoginData"));
            else
                m_Logins.erase(it);
        }
        // A notice counts as handled even when it changes nothing, such as an update for an
        // unknown login, so it does not go on to the children.
        return true;
    }
    return DespatchChildren(page);
}
} // namespace XPlatform
