/*
 * Passes the game's movie requests to the single player object and remembers whether something is
 * playing. Play or PlayList raises the playing flag, and Update or Stop lowers it. The loop option
 * is read when a movie or list starts, so SetOptions must come first.
 */
#include "movie/XMovieManager.h"

#include "movie/XMoviePlayer.h"
#include "movie/XMovieUnit.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XMovieManager, XMovieManager, &CLSID_XMovieManager, &g_XMovieUnit)

XMovieManager::XMovieManager()
{
    IXMoviePlayer* pPlayer = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XMoviePlayer, IID_IXMoviePlayer, reinterpret_cast<void**>(&pPlayer));
    m_pPlayer = static_cast<XMoviePlayer*>(pPlayer);
}

XMovieManager::~XMovieManager()
{
    if (m_pPlayer)
    {
        // The movie is stopped explicitly before the manager gives up its reference and then the
        // singleton itself.
        m_pPlayer->StopBackEnd();
        m_pPlayer->Release();
        m_pPlayer = nullptr;
        QorGetRezur()->ReleaseSingleton(CLSID_XMoviePlayer);
    }
}

HRESULT XMovieManager::SetDisplay(IXMovieDisplay* pDisplay)
{
    if (m_pPlayer)
        m_pPlayer->SetDisplay(pDisplay);
    return S_OK;
}

HRESULT XMovieManager::Update(uint32_t uUnused)
{
    // A start that failed is noticed here: the player then has no back end, its Update returns
    // false and the flag drops.
    if (!m_pPlayer || !m_pPlayer->Update())
        m_bPlaying = false;
    return S_OK;
}

HRESULT XMovieManager::Play(const char* pszName, uint32_t uWidth, uint32_t uHeight, float fVolume)
{
    if (m_pPlayer)
        m_pPlayer->Start(pszName, uWidth, uHeight, m_bLoop, fVolume);
    m_bPlaying = true;
    return S_OK;
}

HRESULT XMovieManager::PlayList(uint32_t uCount, const char* pszNames, uint32_t uWidth, uint32_t uHeight,
                                float fVolume)
{
    // Here the loop option repeats the whole list, not the single movies in it.
    if (m_pPlayer)
        m_pPlayer->StartList(uCount, pszNames, uWidth, uHeight, m_bLoop, fVolume);
    m_bPlaying = true;
    return S_OK;
}

HRESULT XMovieManager::SetOptions(bool bUserFlag, bool bLoop)
{
    m_bUserFlag = bUserFlag;
    m_bLoop = bLoop;
    return S_OK;
}

HRESULT XMovieManager::Stop()
{
    if (m_pPlayer)
        m_pPlayer->StopBackEnd();
    m_bPlaying = false;
    return S_OK;
}
