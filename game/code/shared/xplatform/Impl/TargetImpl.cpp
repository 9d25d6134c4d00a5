/*
 * Splits the platform's work among three services and keeps a shared tree of named settings. Init
 * stores the services and reads the options; after that Pump drives the services, and Despatch
 * offers a page to them in turn until one takes it. A page that sets a named value is handled here
 * and goes no further. Any service may be absent and is then skipped.
 */
#include "xplatform/Impl/TargetImpl.h"

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_TargetRealm = RegisterRealm("XPlatform::Target");
[[maybe_unused]] const int32_t s_BlockRealm = RegisterRealm("XPlatform::Block");
} // namespace

TargetImpl::~TargetImpl()
{
    if (m_pSettings)
        m_pSettings->Release();
}

void TargetImpl::Init(Script::Datum* pConfig, DataDictImpl* pDict, OnlineImpl* pOnline, SystemImpl* pSystem,
                      PersistImpl* pPersist, Script::Datum* pSettings)
{
    CommonImpl::Init(pConfig, pDict);
    m_Online = pOnline;
    m_System = pSystem;
    m_Persist = pPersist;
    // The new settings gain their reference before the old ones lose theirs, so passing the datum
    // already held cannot destroy it in between.
    if (pSettings)
        pSettings->AddRef();
    if (m_pSettings)
        m_pSettings->Release();
    m_pSettings = pSettings;
    m_AutoPortal = false;
    m_ReturnToTitleOnLogout = false;
    m_AutoConfab = false;
    m_AwardRetryDelay = 0;
    HRESULT Qorres = Script::ToBool(pConfig, "auto_portal", &m_AutoPortal);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToBool(pConfig, "portal_return_to_title_on_logout", &m_ReturnToTitleOnLogout);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToBool(pConfig, "auto_confab", &m_AutoConfab);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    // Optional: absent leaves 0.
    Script::ToNumber(pConfig, "?player_award_retry_delay", &m_AwardRetryDelay);
}

void TargetImpl::Pump()
{
    if (m_Online)
        m_Online->Pump();
    if (m_System)
        m_System->Pump();
    if (m_Persist)
        m_Persist->Pump();
}

bool TargetImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    if (IsForm(*page, kForm_TargetSetNamedValue))
    {
        // The page counts as taken even when a field is bad or there are no settings; the problem
        // is reported and no service sees the page.
        XtsVector<char> name, value;
        page->CheckField(page->GetString("Name", name), "Name");
        page->CheckField(page->GetString("Value", value), "Value");
        const char* pszName = name.Begin() ? name.Begin() : "";
        const char* pszValue = value.Begin() ? value.Begin() : "";
        // A dotted name creates its missing path, so a later set of the same
        // name finds the node and changes it in place.
        Script::Datum* pNode = m_pSettings ? m_pSettings->FindOrCreate(pszName) : nullptr;
        if (QOR_CHECK(pNode, "Node != 0"))
            pNode->SetValueText(pszValue);
        return true;
    }
    if (m_Online && m_Online->Despatch(page))
        return true;
    if (m_System && m_System->Despatch(page))
        return true;
    return m_Persist && m_Persist->Despatch(page);
}

// The high half is widened before the shift, which would otherwise overflow 32 bits: high 1 and
// low 2 give 0x100000002.
BlockImpl::BlockImpl(uint32_t uLow, uint32_t uHigh, const char* pszName)
    : m_Value((static_cast<uint64_t>(uHigh) << 32) | uLow)
{
    if (pszName)
        m_Name = XtsVector<char>(pszName);
}
} // namespace XPlatform
