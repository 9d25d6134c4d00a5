// The movie player: owns the back end of the movie that plays, the texture
// its frames go to, and the play list it steps through.
#pragma once

#include <cstdint>

#include "movie/IXMovieManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

// The movie's texture as the player keeps it until the renderer owns
// texture maps: the GL texture name (0 until the first upload makes it)
// and the image size and sampling the movie quad needs.
struct XMovieTextureMap
{
    uint32_t uTexture = 0;
    uint16_t uWidth = 0;
    uint16_t uHeight = 0;
    uint8_t uAddressS = 3; // clamp
    uint8_t uAddressT = 3;
    uint8_t uMinFilter = 2; // linear
    uint8_t uMagFilter = 2;
    uint8_t uMipFilter = 0; // none
    uint8_t uTexCoordIndex = 0;
    bool bModified = false;
};

class XMoviePlayer : public QorObject<IXMoviePlayer, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XMoviePlayer)
    QOR_BEGIN_INTERFACE_MAP(XMoviePlayer)
        QOR_INTERFACE_ENTRY(IXMoviePlayer)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XMoviePlayer();
    ~XMoviePlayer() override;

    void SetDisplay(IXMovieDisplay* pDisplay);
    IXMovieDisplay* GetDisplay() const { return m_pDisplay; }
    void EnableDisplay(bool bEnable);

    void Start(const char* pszName, uint32_t uWidth, uint32_t uHeight, bool bLoop, float fVolume);
    void StartList(uint32_t uCount, const char* pszNames, uint32_t uWidth, uint32_t uHeight, bool bListLoop,
                   float fVolume);
    // False once the movie (or the list) has ended.
    bool Update();
    // Stops and releases the back end, if any.
    void StopBackEnd();
    // The file's real size, once the back end knows it.
    void SetVideoSize(uint32_t uWidth, uint32_t uHeight);

    IXMovieBlackBox* GetBackEnd() const { return m_BlackBox; }
    XMovieTextureMap* GetTextureMap() { return m_bHasScene ? &m_TextureMap : nullptr; }
    int32_t GetListIndex() const { return m_nListIndex; }
    int32_t GetLastTimeMs() const { return m_nLastTimeMs; }

private:
    void BuildScene(uint32_t uWidth, uint32_t uHeight);
    bool OpenBackEnd(const char* pszName, bool bLoop);

    IXMovieBlackBox* m_BlackBox = nullptr;
    XMovieTextureMap m_TextureMap;
    bool m_bHasScene = false;
    IXMovieDisplay* m_pDisplay = nullptr;
    bool m_bListMode = false;
    bool m_bListLoop = false;
    int32_t m_nListIndex = 0;
    int32_t m_nListCount = 0;
    const char* m_pszListNames = nullptr;
    float m_fVolume = 1.0f;
    int32_t m_nLastTimeMs = 0;
};
