/*
 * Forwards usage events to a client kit that Start makes and Stop destroys. The factory, game id
 * and key are file-wide state, set through static calls that need no manager object; Start takes
 * its id and key as arguments and reads only the factory from that state. Between Start and Stop
 * the Log calls pass straight to the kit, and without a kit they return E_FAIL. The overloads that
 * take a level number turn it into text and call the text overloads, which make the kit check.
 */
#include "analytics/XAnalyticsManager.h"

#include <cstdio>
#include <string>

#include "analytics/XAnalyticsUnit.h"
#include "xbase/Win32Timer.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XAnalyticsManager, XAnalyticsManager, &CLSID_XAnalyticsManager, &g_XAnalyticsUnit)
QOR_IMPLEMENT_SINGLETON_CLASS(XPlaytomicAnalyticsManager, XPlaytomicAnalyticsManager, &CLSID_XPlaytomicAnalyticsManager,
                              &g_XAnalyticsUnit)

namespace
{
XAnalyticsKitFactory s_pfnKitFactory = nullptr;
bool s_bConfigured = false;
int32_t s_nGameId = 0;
std::string s_strKey;

// Holds a level number as text for the length of one call. The temporary lives until the end of
// the full expression, so its sz may be passed on but not kept by the kit. The longest number,
// -2147483648, takes 11 characters and a terminator, which fits.
struct LevelText
{
    char sz[16];
    explicit LevelText(int32_t n) { std::snprintf(sz, sizeof(sz), "%d", n); }
};
} // namespace

XAnalyticsKitFactory XPlaytomicAnalyticsManager::SetKitFactory(XAnalyticsKitFactory pfnFactory)
{
    XAnalyticsKitFactory pfnOld = s_pfnKitFactory;
    s_pfnKitFactory = pfnFactory;
    return pfnOld;
}

void XPlaytomicAnalyticsManager::Configure(int32_t nGameId, const char* pszKey)
{
    // Only a null key means unconfigured; an empty one still counts as a key.
    s_bConfigured = pszKey != nullptr;
    s_nGameId = nGameId;
    s_strKey = pszKey ? pszKey : "";
}

// The key returned points into s_strKey, so the next Configure may invalidate it.
bool XPlaytomicAnalyticsManager::GetConfiguration(int32_t* pnGameId, const char** ppszKey)
{
    *pnGameId = s_nGameId;
    *ppszKey = s_bConfigured ? s_strKey.c_str() : nullptr;
    return s_bConfigured;
}

XPlaytomicAnalyticsManager::~XPlaytomicAnalyticsManager()
{
    delete m_PlaytomicInst;
}

HRESULT XPlaytomicAnalyticsManager::Start(int32_t nGameId, const char* pszGameGuid)
{
    if (!QOR_CHECK(m_PlaytomicInst == nullptr, "m_PlaytomicInst == NULL") ||
        !QOR_CHECK(pszGameGuid != nullptr, "GameGUID != NULL") || !s_pfnKitFactory)
        return E_FAIL;
    m_PlaytomicInst = s_pfnKitFactory(nGameId, pszGameGuid);
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_uLastUpdate = 0;
    m_bUpdated = false;
    m_PlaytomicInst->StartSession();
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::Stop()
{
    // The check does not end the call: without a kit, deleting null does nothing and the result is
    // still S_OK.
    QOR_CHECK(m_PlaytomicInst != nullptr, "m_PlaytomicInst != NULL");
    delete m_PlaytomicInst;
    m_PlaytomicInst = nullptr;
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::Update(uint32_t)
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    uint32_t uNow = QorGetMilliseconds();
    // The first update after Start has no earlier time to subtract and counts as one second. Later
    // ones use the difference: from 5000 to 5250 ms gives 0.25 s. The unsigned subtraction stays
    // right when the counter wraps past zero.
    float fElapsed = m_bUpdated ? static_cast<float>(uNow - m_uLastUpdate) / 1000.0f : 1.0f;
    m_uLastUpdate = uNow;
    m_bUpdated = true;
    m_PlaytomicInst->AddTime(fElapsed);
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogView()
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->View();
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogPlay()
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->Play();
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogCustom(const char* pszName, const char* pszGroup, bool bUnique)
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->Custom(pszGroup ? pszGroup : "", pszName, static_cast<uint8_t>(bUnique));
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogLevelCounter(const char* pszName, int32_t nLevel, bool bUnique)
{
    return LogLevelCounter(pszName, LevelText(nLevel).sz, bUnique);
}

HRESULT XPlaytomicAnalyticsManager::LogLevelCounter(const char* pszName, const char* pszLevel, bool bUnique)
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->LevelCounter(pszName, pszLevel, static_cast<uint8_t>(bUnique));
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogLevelAverage(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique)
{
    return LogLevelAverage(pszName, LevelText(nLevel).sz, nValue, bUnique);
}

HRESULT XPlaytomicAnalyticsManager::LogLevelAverage(const char* pszName, const char* pszLevel, int32_t nValue,
                                                    bool bUnique)
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->LevelAverage(pszName, pszLevel, nValue, static_cast<uint8_t>(bUnique));
    return S_OK;
}

HRESULT XPlaytomicAnalyticsManager::LogLevelRange(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique)
{
    return LogLevelRange(pszName, LevelText(nLevel).sz, nValue, bUnique);
}

HRESULT XPlaytomicAnalyticsManager::LogLevelRange(const char* pszName, const char* pszLevel, int32_t nValue,
                                                  bool bUnique)
{
    if (!m_PlaytomicInst)
        return E_FAIL;
    m_PlaytomicInst->LevelRange(pszName, pszLevel, nValue, static_cast<uint8_t>(bUnique));
    return S_OK;
}
