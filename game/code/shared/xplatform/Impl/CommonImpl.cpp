/*
 * Gives the platform services their shared configuration, dictionary and cached form codes, and
 * gives the online service a meter guarded by a lock. Init has to come first: until then there is
 * no dictionary, CreatePage returns an empty handle and IsForm matches nothing. The meter is fed
 * by ConfabImpl::Send and read back through ConfabImpl::GetSendRate.
 */
#include "xplatform/Impl/CommonImpl.h"

#include <limits>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_CommonRealm = RegisterRealm("XPlatform::Common");
[[maybe_unused]] const int32_t s_OnlineRealm = RegisterRealm("XPlatform::Online");
[[maybe_unused]] const int32_t s_SystemRealm = RegisterRealm("XPlatform::System");
[[maybe_unused]] const int32_t s_PersistRealm = RegisterRealm("XPlatform::Persist");
} // namespace

namespace
{
// Built from the same macro list as the ServiceForm enum, so index i here is the name of form i
// and a form is added in the list alone.
const char* const s_apszForms[kForm_Count] = {
#define XPLATFORM_SERVICE_FORM_NAME(name) #name,
    XPLATFORM_SERVICE_FORMS(XPLATFORM_SERVICE_FORM_NAME)
#undef XPLATFORM_SERVICE_FORM_NAME
};
} // namespace

const char* GetServiceFormName(uint32_t uForm)
{
    return uForm < kForm_Count ? s_apszForms[uForm] : "";
}

CommonImpl::~CommonImpl()
{
    if (m_pConfig)
        m_pConfig->Release();
}

bool CommonImpl::Despatch(const Handle<DataPageImpl>&)
{
    return false;
}

void CommonImpl::Init(Script::Datum* pConfig, DataDictImpl* pDict)
{
    // The new reference is taken before the old one is dropped. Called again with the same datum
    // held once, the count goes 1, 2, 1 and does not touch 0.
    if (pConfig)
        pConfig->AddRef();
    if (m_pConfig)
        m_pConfig->Release();
    m_pConfig = pConfig;
    m_Dict = pDict;
    for (uint32_t i = 0; i < kForm_Count; ++i)
        m_aCodes[i] = pDict ? pDict->GetRequiredCode(s_apszForms[i]) : 0;
}

Handle<DataPageImpl> CommonImpl::CreatePage(const char* pszName) const
{
    return m_Dict ? m_Dict->CreatePage(pszName) : Handle<DataPageImpl>();
}

bool CommonImpl::IsForm(const DataPageImpl& page, ServiceForm eForm) const
{
    // A form the dictionary lacks has code 0; without the first test a page with code 0 would
    // match it.
    return m_aCodes[eForm] != 0 && page.GetFormCode() == m_aCodes[eForm];
}

OnlineImpl::~OnlineImpl()
{
    if (m_pExtra)
        m_pExtra->Release();
}

void OnlineImpl::Init(Script::Datum* pConfig, DataDictImpl* pDict, Script::Datum* pExtra)
{
    CommonImpl::Init(pConfig, pDict);
    SetMeter(0, 0);
    if (pExtra)
        pExtra->AddRef();
    if (m_pExtra)
        m_pExtra->Release();
    m_pExtra = pExtra;
}

void OnlineImpl::SetMeter(uint32_t uDivisor, uint32_t uBase)
{
    std::lock_guard<std::mutex> lock(m_MeterLock);
    m_Divisor = uDivisor;
    m_Base = uBase;
    m_Accumulated = 0;
}

void OnlineImpl::AddMeter(uint32_t uAmount)
{
    std::lock_guard<std::mutex> lock(m_MeterLock);
    m_Accumulated += uAmount;
}

float OnlineImpl::GetMeter() const
{
    std::lock_guard<std::mutex> lock(m_MeterLock);
    if (m_Divisor == 0)
        return std::numeric_limits<float>::max();
    // A base of 100 with 300 added and a divisor of 200 gives 2.0.
    return static_cast<float>(m_Base + m_Accumulated) / static_cast<float>(m_Divisor);
}
} // namespace XPlatform
