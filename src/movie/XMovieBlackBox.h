// Movie back ends: the FFmpeg one, which decodes a file on its own thread
// and copies each new frame into the player's texture, and the null one,
// which ends every movie at once where none can play. A back end is made
// for each movie and released after it.
#pragma once

#include <memory>

#include "movie/IXMovieManager.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObject.h"

class XGlMovieUpload;
class XMovieDecoder;
class MovieRenderEventHandler;

class XMovieBlackBoxPC : public QorObject<IXMovieBlackBox, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XMovieBlackBoxPC)
    QOR_BEGIN_INTERFACE_MAP(XMovieBlackBoxPC)
        QOR_INTERFACE_ENTRY(IXMovieBlackBox)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XMovieBlackBoxPC();
    ~XMovieBlackBoxPC() override;

    HRESULT Init(XMoviePlayer* pPlayer) override;
    HRESULT Open(const char* pszName, bool bLoop) override;
    bool Update(int32_t* pnTimeMs) override;
    HRESULT Stop() override;
    HRESULT IsPaused() override { return S_OK; }
    HRESULT SetVolume(float fVolume) override;
    void ReleasePixelBuffer() override;

    // For tests: the frame index last uploaded (-1 none) and the decoder.
    int64_t GetUploadedFrame() const { return m_nUploadedFrame; }
    XMovieDecoder* GetDecoder() const { return m_pDecoder.get(); }
    uint32_t GetPixelBuffer() const;

private:
    float m_fVolume = 1.0f;
    int64_t m_nStartTime = -1;
    bool m_bPlaying = false;
    XMoviePlayer* m_pPlayer = nullptr;
    std::unique_ptr<XMovieDecoder> m_pDecoder;
    std::unique_ptr<XGlMovieUpload> m_pUpload;
    float m_fSavedVolume = 1.0f;
    bool m_bLoop = false;
    int64_t m_nUploadedFrame = -1;
    MovieRenderEventHandler* m_pRenderHandler = nullptr;
    IXRenderManager* m_pRenderManager = nullptr;
};

class XMovieBlackBoxNull : public QorObject<IXMovieBlackBox, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XMovieBlackBoxNull)
    QOR_BEGIN_INTERFACE_MAP(XMovieBlackBoxNull)
        QOR_INTERFACE_ENTRY(IXMovieBlackBox)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Init(XMoviePlayer* pPlayer) override { return S_OK; }
    HRESULT Open(const char* pszName, bool bLoop) override { return S_OK; }
    bool Update(int32_t* pnTimeMs) override
    {
        if (pnTimeMs)
            *pnTimeMs = 0;
        return false;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT IsPaused() override { return S_OK; }
    HRESULT SetVolume(float fVolume) override { return S_OK; }
    void ReleasePixelBuffer() override {}
};
