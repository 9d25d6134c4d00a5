// The interface the application and the game use to play movies: one
// movie or a play list, optionally looping, shown through the display node.
#pragma once

#include "movie/IXMovieManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

class XMoviePlayer;

class XMovieManager : public QorObject<IXMovieManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XMovieManager)
    QOR_BEGIN_INTERFACE_MAP(XMovieManager)
        QOR_INTERFACE_ENTRY(IXMovieManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XMovieManager();
    ~XMovieManager() override;

    HRESULT SetDisplay(IXMovieDisplay* pDisplay) override;
    HRESULT Update(uint32_t uUnused) override;
    HRESULT Play(const char* pszName, uint32_t uWidth, uint32_t uHeight, float fVolume) override;
    HRESULT PlayList(uint32_t uCount, const char* pszNames, uint32_t uWidth, uint32_t uHeight,
                     float fVolume) override;
    HRESULT SetOptions(bool bUserFlag, bool bLoop) override;
    HRESULT Stop() override;
    bool IsPlaying() override { return m_bPlaying; }
    bool GetUserFlag() override { return m_bUserFlag; }

    XMoviePlayer* GetPlayer() const { return m_pPlayer; }

private:
    XMoviePlayer* m_pPlayer = nullptr;
    bool m_bPlaying = false;
    bool m_bUserFlag = true;
    bool m_bLoop = false;
};
