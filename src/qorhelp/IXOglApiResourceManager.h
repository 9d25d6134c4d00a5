// The GL object ledger's interface. It lives here, below the renderer, so
// that the application framework can empty the ledger at shutdown (before
// it releases the objects that own GL objects) without linking the
// renderer.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/Rezur.h"

class XContainer;

inline constexpr GUID IID_IXOglApiResourceManager = {
    0x6B0E93D4, 0x27A1, 0x4E5C, {0x9D, 0x48, 0x0F, 0xC2, 0x7B, 0x61, 0xA8, 0x35}};
inline constexpr GUID CLSID_XOglApiResourceManager = {
    0xE1A47C08, 0x5D92, 0x4B3F, {0xA0, 0x6E, 0x84, 0x1B, 0xD9, 0x53, 0x2C, 0x7A}};

class IXOglApiResourceManager : public IXUnknown
{
public:
    virtual HRESULT RegisterTexture(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT UnregisterTexture(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT RegisterSlProgram(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT UnregisterSlProgram(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT RegisterPsProgram(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT UnregisterPsProgram(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT RegisterDisplayList(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT UnregisterDisplayList(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT RegisterBuffer(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT UnregisterBuffer(XContainer* pOwner, uint32_t uHandle) = 0;
    virtual HRESULT ReleaseAll() = 0;
    // The handle of the record bound to the owner's field, 0 when none.
    virtual uint32_t GetHandle(XContainer* pOwner) = 0;
};
QOR_DECLARE_IID(IXOglApiResourceManager, IID_IXOglApiResourceManager);

// The ledger singleton, made on first request (no reference added); null
// when the renderer is not linked.
inline IXOglApiResourceManager* QorGetOglApiResourceManager()
{
    return static_cast<IXOglApiResourceManager*>(QorGetRezur()->GetSingleton(CLSID_XOglApiResourceManager));
}
