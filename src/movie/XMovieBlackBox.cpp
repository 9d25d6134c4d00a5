/*
 * Plays one movie on behalf of the player. Open resolves the name and starts the decoder, then
 * repeated Update calls move a waiting frame from the decoder through the GL uploader into the
 * player's texture and report whether the movie goes on. The player calls Init, SetVolume, Open,
 * Update and Stop in that order, and the decoder, uploader and saved volume are shared between
 * them. A small event handler, registered with the render manager for the life of the back end,
 * frees the pixel buffer before the display device changes.
 */
#include "movie/XMovieBlackBox.h"

#include <string>

#include "movie/XMoviePlayer.h"
#include "movie/XMovieUnit.h"
#include "platform/movie/XGlMovieUpload.h"
#include "platform/movie/XMovieDecoder.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/Win32Timer.h"
#include "xbase/XLogStream.h"

QOR_IMPLEMENT_CLASS(XMovieBlackBoxPC, XMovieBlackBoxPC, &CLSID_XMovieBlackBoxPC, &g_XMovieUnit)
QOR_IMPLEMENT_CLASS(XMovieBlackBoxNull, XMovieBlackBoxNull, &CLSID_XMovieBlackBoxNull, &g_XMovieUnit)

// Told by the render manager when its window (and with it the GL context)
// is about to go: the movie's pixel buffer goes first.
class MovieRenderEventHandler : public IXRenderEventHandler
{
public:
    HRESULT QueryInterface(REFGUID riid, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    uint32_t AddRef() override { return ++m_uRefs; }
    // The count starts at 0, so the handler lives from its creator's first AddRef until the
    // matching last Release deletes it. The value is copied first because m_uRefs is gone after
    // the delete.
    uint32_t Release() override
    {
        uint32_t u = --m_uRefs;
        if (u == 0)
            delete this;
        return u;
    }
    QorClass* GetClass() override { return nullptr; }
    HRESULT PreDeviceChange(const XDisplaySettings&) override
    {
        // The handler keeps no pointer to a back end. It asks the player for the current one, so a
        // device change between movies finds none and does nothing.
        XMoviePlayer* pPlayer = XMoviePlayer::c_pTheInstance;
        if (pPlayer && pPlayer->GetBackEnd())
            pPlayer->GetBackEnd()->ReleasePixelBuffer();
        return S_OK;
    }
    HRESULT PostDeviceChange(const XDisplaySettings&) override { return S_OK; }
    HRESULT DevicesReleased() override { return S_OK; }

private:
    uint32_t m_uRefs = 0;
};

XMovieBlackBoxPC::XMovieBlackBoxPC()
    : m_pDecoder(std::make_unique<XMovieDecoder>()), m_pUpload(std::make_unique<XGlMovieUpload>())
{
    IXUnknown* pUnknown = QorGetRezur()->GetSingleton(CLSID_XOpenGLRenderManager);
    if (pUnknown && XSUCCEEDED(pUnknown->QueryInterface(IID_IXRenderManager,
                                                        reinterpret_cast<void**>(&m_pRenderManager))))
    {
        m_pRenderHandler = new MovieRenderEventHandler();
        m_pRenderHandler->AddRef();
        m_pRenderManager->AddRenderEventHandler(m_pRenderHandler);
    }
}

// The handler is unregistered while both it and the manager are still held, and this object's own
// reference to it is dropped last.
XMovieBlackBoxPC::~XMovieBlackBoxPC()
{
    Stop();
    if (m_pRenderManager)
    {
        m_pRenderManager->RemoveRenderEventHandler(m_pRenderHandler);
        m_pRenderManager->Release();
    }
    if (m_pRenderHandler)
        m_pRenderHandler->Release();
}

HRESULT XMovieBlackBoxPC::Init(XMoviePlayer* pPlayer)
{
    m_pPlayer = pPlayer;
    m_pDecoder->Close();
    return pPlayer ? S_OK : E_FAIL;
}

HRESULT XMovieBlackBoxPC::Open(const char* pszName, bool bLoop)
{
    // Set before anything can fail, so that Stop after a failed Open still closes the decoder and
    // hides the display.
    m_bPlaying = true;
    m_nStartTime = -1;
    // Both -1 values mean "none yet": the clock starts at the first Update, and no frame has been
    // uploaded.
    m_nUploadedFrame = -1;
    if (!pszName)
        return E_FAIL;
    XString strResolved;
    IXStorage* pStorage = nullptr;
    std::string path;
    if (XSUCCEEDED(QorGetDefaultStorage()->ResolvePath(pszName, &strResolved, &pStorage)))
        path = static_cast<const char*>(strResolved);
    else
        path = pszName;
    if (pStorage)
        pStorage->Release();
    // Names written with backslashes name folders here too.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    path += ".wmv";
    m_bLoop = bLoop;
    if (!m_pDecoder->Open(path.c_str()))
        return E_FAIL;
    uint32_t uWidth = 0, uHeight = 0;
    m_pDecoder->GetSize(&uWidth, &uHeight);
    if (m_pPlayer)
        m_pPlayer->SetVideoSize(uWidth, uHeight);
    // Quieter than 0.1 is silence; the volume comes back at Stop.
    m_fSavedVolume = m_fVolume;
    m_pDecoder->SetVolume(m_fVolume < 0.1f ? 0.0f : m_fVolume);
    QOR_CHECK(m_pUpload->GetPixelBuffer() == 0, "m_uPBO == 0");
    return S_OK;
}

bool XMovieBlackBoxPC::Update(int32_t* pnTimeMs)
{
    const uint8_t* pPixels = nullptr;
    uint32_t uWidth = 0, uHeight = 0, uIndex = 0;
    if (m_pDecoder->HasNewFrame() && m_pDecoder->GetFrame(&pPixels, &uWidth, &uHeight, &uIndex))
    {
        XMovieTextureMap* pMap = m_pPlayer ? m_pPlayer->GetTextureMap() : nullptr;
        if (QOR_CHECK(pMap, "addr"))
        {
            if (!pMap->uTexture)
                pMap->uTexture = XGlMovieUpload::CreateTexture();
            // The frame's own size wins over the size given earlier. SetVideoSize also sets
            // bModified, which is passed on to Upload.
            if (pMap->uWidth != uWidth || pMap->uHeight != uHeight)
                m_pPlayer->SetVideoSize(uWidth, uHeight);
            if (m_pUpload->Upload(pMap->uTexture, pMap->bModified, pPixels, uWidth, uHeight))
            {
                // Cleared only after a successful upload, so a failed one leaves the change
                // pending for the next frame.
                pMap->bModified = false;
                m_nUploadedFrame = uIndex;
            }
            m_pPlayer->EnableDisplay(true);
        }
        // Every frame that GetFrame handed out is given back here, even when there was no texture
        // map to fill.
        m_pDecoder->ReleaseFrame();
    }
    bool bPlaying = m_pDecoder->IsOpen();
    if (m_pDecoder->TakeCompleteEvent())
    {
        // A looping movie restarts and keeps reporting true; otherwise the end of the file makes
        // this call return false.
        if (m_bLoop)
            m_pDecoder->Restart();
        else
            bPlaying = false;
    }
    int32_t nTime = static_cast<int32_t>(m_pDecoder->GetPosition() * 1000.0);
    if (m_bPlaying)
    {
        int64_t nNow = QorGetMilliseconds();
        if (m_nStartTime < 0)
            m_nStartTime = nNow;
        // While playing, the time is wall clock time since the first Update, not the decoder's
        // position. With a first call at 5000 ms, a call at 5040 ms reports 40. A loop does not
        // reset it.
        nTime = static_cast<int32_t>(nNow - m_nStartTime);
    }
    if (pnTimeMs)
        *pnTimeMs = nTime;
    return bPlaying;
}

// Does its work once for each Open; further calls, such as the destructor's after the player's,
// return at the m_bPlaying test.
HRESULT XMovieBlackBoxPC::Stop()
{
    if (!m_bPlaying)
        return S_OK;
    m_bPlaying = false;
    if (m_pPlayer)
        m_pPlayer->EnableDisplay(false);
    m_pDecoder->Close();
    m_fVolume = m_fSavedVolume;
    ReleasePixelBuffer();
    return S_OK;
}

HRESULT XMovieBlackBoxPC::SetVolume(float fVolume)
{
    // Only stored here. Open passes it to the decoder, so it has to be set before Open to affect
    // the movie.
    m_fVolume = fVolume;
    return S_OK;
}

void XMovieBlackBoxPC::ReleasePixelBuffer()
{
    m_pUpload->ReleasePixelBuffer();
}

uint32_t XMovieBlackBoxPC::GetPixelBuffer() const
{
    return m_pUpload->GetPixelBuffer();
}
