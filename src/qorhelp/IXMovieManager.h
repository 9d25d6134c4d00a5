// The movie manager as the application sees it: the application creates
// it on what shows the picture and destroys it again, and the game plays
// movies through it. The movie library implements it; the application
// framework, below that library, makes it by class id.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

inline constexpr GUID CLSID_XMovieManager = {0x43969D97, 0x60AA, 0x4C5E, {0xB2, 0xF6, 0xA9, 0xF3, 0x0C, 0x82, 0xA9, 0x44}};

// Length of one entry of a play list's name array.
inline constexpr uint32_t kMovieNameLength = 64;

// The scene node that shows the movie: enabled while frames arrive,
// disabled when the movie stops.
class IXMovieDisplay : public IXUnknown
{
public:
    virtual void Enable(bool bEnable) = 0;
};
QOR_DECLARE_IID(IXMovieDisplay, IID_IXMovieDisplay);

class IXMovieManager : public IXTypedObject
{
public:
    virtual HRESULT SetDisplay(IXMovieDisplay* pDisplay) = 0;
    virtual HRESULT Update(uint32_t uUnused) = 0;
    virtual HRESULT Play(const char* pszName, uint32_t uWidth, uint32_t uHeight, float fVolume) = 0;
    // pszNames holds uCount entries of kMovieNameLength bytes each.
    virtual HRESULT PlayList(uint32_t uCount, const char* pszNames, uint32_t uWidth, uint32_t uHeight,
                             float fVolume) = 0;
    virtual HRESULT SetOptions(bool bUserFlag, bool bLoop) = 0;
    virtual HRESULT Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool GetUserFlag() = 0;
};
QOR_DECLARE_IID(IXMovieManager, IID_IXMovieManager);
