// Full-screen movies as the application and the game see them: the movie
// manager, the player that steps through a play list, and the back end that
// decodes one movie into the player's texture.
#pragma once

#include <cstdint>

#include "qorhelp/IXMovieManager.h"
#include "xbase/IXUnknown.h"

inline constexpr GUID CLSID_XMoviePlayer = {0x443A6B6E, 0x0F1B, 0x4D0E, {0x8A, 0xF6, 0xB7, 0xDA, 0xAA, 0x50, 0x2F, 0x1A}};
inline constexpr GUID CLSID_XMovieBlackBoxPC = {0x633A736E, 0x0A1B, 0xAB0E, {0xCA, 0x66, 0xC7, 0x33, 0xBB, 0x50, 0x2F, 0x33}};
inline constexpr GUID CLSID_XMovieBlackBoxNull = {0x8C0E1A52, 0x3D6F, 0x4B7A, {0x9E, 0x21, 0x5A, 0x47, 0xC3, 0x90, 0x1B, 0x6D}};

class IXMoviePlayer : public IXTypedObject
{
};
QOR_DECLARE_IID(IXMoviePlayer, IID_IXMoviePlayer);

class XMoviePlayer;

class IXMovieBlackBox : public IXTypedObject
{
public:
    virtual HRESULT Init(XMoviePlayer* pPlayer) = 0;
    // The movie "<name>.wmv", looping when asked.
    virtual HRESULT Open(const char* pszName, bool bLoop) = 0;
    // Uploads a new frame if there is one; true while the movie plays. The
    // time is the playing time in milliseconds.
    virtual bool Update(int32_t* pnTimeMs) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT IsPaused() = 0;
    virtual HRESULT SetVolume(float fVolume) = 0;
    virtual void ReleasePixelBuffer() = 0;
};
QOR_DECLARE_IID(IXMovieBlackBox, IID_IXMovieBlackBox);
