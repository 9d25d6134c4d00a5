// Usage statistics: views, plays, custom events and per-level metrics
// through one interface. The null manager does nothing; the adapter hands
// everything to an analytics client kit, which the program does not carry:
// a kit is installed through a factory (none by default), so without one the
// adapter cannot start and the application falls back on the null manager.
// The adapter is used from the main thread only.
#pragma once

#include <cstdint>

#include "xbase/QorSingletonClass.h"

inline constexpr GUID CLSID_XAnalyticsManager = {0xA11CDB2A, 0xF28D, 0x41AB, {0xB8, 0xD7, 0x7C, 0x91, 0x24, 0x3B, 0x24, 0x44}};
inline constexpr GUID CLSID_XPlaytomicAnalyticsManager = {0xA8D1BA8C, 0x4CEB, 0x4C6A, {0x8A, 0xF5, 0x7B, 0x01, 0x96, 0x3A, 0x76, 0xA1}};
inline constexpr GUID IID_IXAnalyticsManager = {0xC87509DB, 0x06B4, 0x4AC2, {0xB8, 0x24, 0x91, 0x9C, 0xF4, 0xCF, 0x44, 0x7F}};

class IXAnalyticsManager : public IXTypedObject
{
public:
    virtual HRESULT Start(int32_t nGameId, const char* pszGameGuid) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Update(uint32_t uUnused) = 0;
    virtual HRESULT LogView() = 0;
    virtual HRESULT LogPlay() = 0;
    // A null group is sent as empty text.
    virtual HRESULT LogCustom(const char* pszName, const char* pszGroup, bool bUnique) = 0;
    virtual HRESULT LogLevelCounter(const char* pszName, int32_t nLevel, bool bUnique) = 0;
    virtual HRESULT LogLevelCounter(const char* pszName, const char* pszLevel, bool bUnique) = 0;
    virtual HRESULT LogLevelAverage(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique) = 0;
    virtual HRESULT LogLevelAverage(const char* pszName, const char* pszLevel, int32_t nValue, bool bUnique) = 0;
    virtual HRESULT LogLevelRange(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique) = 0;
    virtual HRESULT LogLevelRange(const char* pszName, const char* pszLevel, int32_t nValue, bool bUnique) = 0;
};
QOR_DECLARE_IID(IXAnalyticsManager, IID_IXAnalyticsManager);

// What the adapter needs of a client kit. Level numbers arrive as "%d" text.
class IXAnalyticsKit
{
public:
    virtual ~IXAnalyticsKit() = default;
    virtual void StartSession() = 0;
    virtual void AddTime(float fSeconds) = 0;
    virtual void View() = 0;
    virtual void Play() = 0;
    virtual void Custom(const char* pszGroup, const char* pszName, uint8_t uUnique) = 0;
    virtual void LevelCounter(const char* pszName, const char* pszLevel, uint8_t uUnique) = 0;
    virtual void LevelAverage(const char* pszName, const char* pszLevel, int32_t nValue, uint8_t uUnique) = 0;
    virtual void LevelRange(const char* pszName, const char* pszLevel, int32_t nValue, uint8_t uUnique) = 0;
};
// Makes the kit's one instance for a game id and key; null when it cannot.
typedef IXAnalyticsKit* (*XAnalyticsKitFactory)(int32_t nGameId, const char* pszKey);

// The null manager: every operation answers E_NOTIMPL.
class XAnalyticsManager : public QorObject<IXAnalyticsManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XAnalyticsManager)
    QOR_BEGIN_INTERFACE_MAP(XAnalyticsManager)
        QOR_INTERFACE_ENTRY(IXAnalyticsManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Start(int32_t, const char*) override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    HRESULT Update(uint32_t) override { return E_NOTIMPL; }
    HRESULT LogView() override { return E_NOTIMPL; }
    HRESULT LogPlay() override { return E_NOTIMPL; }
    HRESULT LogCustom(const char*, const char*, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelCounter(const char*, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelCounter(const char*, const char*, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelAverage(const char*, int32_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelAverage(const char*, const char*, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelRange(const char*, int32_t, int32_t, bool) override { return E_NOTIMPL; }
    HRESULT LogLevelRange(const char*, const char*, int32_t, bool) override { return E_NOTIMPL; }
};

// The adapter to a client kit.
class XPlaytomicAnalyticsManager : public QorObject<IXAnalyticsManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XPlaytomicAnalyticsManager)
    QOR_BEGIN_INTERFACE_MAP(XPlaytomicAnalyticsManager)
        QOR_INTERFACE_ENTRY(IXAnalyticsManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Installs the kit's factory (null: none); returns the old one.
    static XAnalyticsKitFactory SetKitFactory(XAnalyticsKitFactory pfnFactory);
    // The game id and key StartDefaultAnalytics uses; there is none built
    // in. The key is kept in memory only and never written to a log.
    static void Configure(int32_t nGameId, const char* pszKey);
    static bool GetConfiguration(int32_t* pnGameId, const char** ppszKey);

    ~XPlaytomicAnalyticsManager() override;

    HRESULT Start(int32_t nGameId, const char* pszGameGuid) override;
    HRESULT Stop() override;
    HRESULT Update(uint32_t uUnused) override;
    HRESULT LogView() override;
    HRESULT LogPlay() override;
    HRESULT LogCustom(const char* pszName, const char* pszGroup, bool bUnique) override;
    HRESULT LogLevelCounter(const char* pszName, int32_t nLevel, bool bUnique) override;
    HRESULT LogLevelCounter(const char* pszName, const char* pszLevel, bool bUnique) override;
    HRESULT LogLevelAverage(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique) override;
    HRESULT LogLevelAverage(const char* pszName, const char* pszLevel, int32_t nValue, bool bUnique) override;
    HRESULT LogLevelRange(const char* pszName, int32_t nLevel, int32_t nValue, bool bUnique) override;
    HRESULT LogLevelRange(const char* pszName, const char* pszLevel, int32_t nValue, bool bUnique) override;

    IXAnalyticsKit* GetKit() const { return m_PlaytomicInst; }

private:
    IXAnalyticsKit* m_PlaytomicInst = nullptr;
    uint32_t m_uLastUpdate = 0;
    bool m_bUpdated = false;
};
