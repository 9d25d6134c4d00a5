/*
 * Runs one movie or a list of movies through a back end made anew for each. Start and StartList
 * replace whatever plays, prepare the texture record and open the first movie; Update then drives
 * the back end and, when it reports the end, stops or moves on to the next name. The texture
 * record and display are shared with the back end, which reaches them through the player pointer
 * given to Init.
 */
#include "movie/XMoviePlayer.h"

#include <cstring>
#include <string>

#include "movie/XMovieUnit.h"
#include "platform/movie/XGlMovieUpload.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XMoviePlayer, XMoviePlayer, &CLSID_XMoviePlayer, &g_XMovieUnit)

XMoviePlayer::XMoviePlayer() = default;

XMoviePlayer::~XMoviePlayer()
{
    // The back end goes first, because its Stop still calls EnableDisplay on the display released
    // below.
    StopBackEnd();
    XGlMovieUpload::DeleteTexture(m_TextureMap.uTexture);
    if (m_pDisplay)
        m_pDisplay->Release();
}

void XMoviePlayer::SetDisplay(IXMovieDisplay* pDisplay)
{
    // The new display is referenced before the old one is released, so setting the same display
    // again cannot destroy it in between.
    if (pDisplay)
        pDisplay->AddRef();
    if (m_pDisplay)
        m_pDisplay->Release();
    m_pDisplay = pDisplay;
    // A new display starts hidden; the back end shows it when it handles a frame.
    EnableDisplay(false);
}

void XMoviePlayer::EnableDisplay(bool bEnable)
{
    if (m_pDisplay)
        m_pDisplay->Enable(bEnable);
}

void XMoviePlayer::BuildScene(uint32_t uWidth, uint32_t uHeight)
{
    // One texture serves every movie: its GL name is kept, its image size
    // and sampling are set afresh.
    uint32_t uTexture = m_TextureMap.uTexture;
    // Resetting the whole record would lose the texture name, hence the copy taken above and put
    // back below.
    m_TextureMap = XMovieTextureMap();
    m_TextureMap.uTexture = uTexture;
    m_TextureMap.uWidth = static_cast<uint16_t>(uWidth);
    m_TextureMap.uHeight = static_cast<uint16_t>(uHeight);
    m_TextureMap.bModified = true;
    m_bHasScene = true;
}

void XMoviePlayer::SetVideoSize(uint32_t uWidth, uint32_t uHeight)
{
    m_TextureMap.uWidth = static_cast<uint16_t>(uWidth);
    m_TextureMap.uHeight = static_cast<uint16_t>(uHeight);
    m_TextureMap.bModified = true;
}

bool XMoviePlayer::OpenBackEnd(const char* pszName, bool bLoop)
{
    QorGetRezur()->CreateInstance(CLSID_XMovieBlackBoxPC, IID_IXMovieBlackBox, reinterpret_cast<void**>(&m_BlackBox));
    // Where movies cannot play, the null back end ends each one at once and
    // the game goes on.
    if (!m_BlackBox)
        QorGetRezur()->CreateInstance(CLSID_XMovieBlackBoxNull, IID_IXMovieBlackBox,
                                      reinterpret_cast<void**>(&m_BlackBox));
    if (!QOR_CHECK(m_BlackBox, "m_BlackBox"))
        return false;
    HRESULT hr = m_BlackBox->Init(this);
    if (XSUCCEEDED(hr))
    {
        // The volume comes before Open because the back end reads it while opening.
        m_BlackBox->SetVolume(m_fVolume);
        hr = m_BlackBox->Open(pszName, bLoop);
    }
    if (XFAILED(hr))
    {
        // A movie that fails to open leaves no back end behind, so the next Update returns false.
        // The null back end is not tried in that case.
        StopBackEnd();
        return false;
    }
    return true;
}

void XMoviePlayer::StopBackEnd()
{
    if (!m_BlackBox)
        return;
    m_BlackBox->Stop();
    m_BlackBox->Release();
    m_BlackBox = nullptr;
}

void XMoviePlayer::Start(const char* pszName, uint32_t uWidth, uint32_t uHeight, bool bLoop, float fVolume)
{
    m_bListMode = false;
    StopBackEnd();
    BuildScene(uWidth, uHeight);
    m_fVolume = fVolume;
    OpenBackEnd(pszName, bLoop);
}

void XMoviePlayer::StartList(uint32_t uCount, const char* pszNames, uint32_t uWidth, uint32_t uHeight,
                             bool bListLoop, float fVolume)
{
    StopBackEnd();
    m_nListCount = static_cast<int32_t>(uCount);
    // Only the pointer is kept, so the caller's array must stay valid for as long as the list
    // plays.
    m_pszListNames = pszNames;
    m_nListIndex = 0;
    m_bListLoop = bListLoop;
    if (uCount == 0 || !pszNames)
    {
        m_bListMode = false;
        return;
    }
    BuildScene(uWidth, uHeight);
    m_fVolume = fVolume;
    m_bListMode = true;
    // strnlen bounds the read, since a name that fills its whole entry has no terminating zero.
    std::string first(pszNames, strnlen(pszNames, kMovieNameLength));
    // List entries never loop on their own, otherwise the list could not move past them.
    OpenBackEnd(first.c_str(), false);
}

bool XMoviePlayer::Update()
{
    if (!m_BlackBox)
        return false;
    if (m_BlackBox->Update(&m_nLastTimeMs))
        return true;
    if (!m_bListMode)
    {
        StopBackEnd();
        return false;
    }
    // With three names the index goes 0, 1, 2; at 3 the list either ends or wraps to 0.
    ++m_nListIndex;
    if (m_nListIndex >= m_nListCount)
    {
        if (!m_bListLoop)
        {
            StopBackEnd();
            return false;
        }
        m_nListIndex = 0;
    }
    StopBackEnd();
    // The names are the caller's array; an entry fills at most its 64 bytes.
    const char* pszEntry = m_pszListNames + static_cast<size_t>(kMovieNameLength) * m_nListIndex;
    std::string name(pszEntry, strnlen(pszEntry, kMovieNameLength));
    OpenBackEnd(name.c_str(), false);
    // True even if the next movie failed to open; the following call then finds no back end and
    // returns false.
    return true;
}
