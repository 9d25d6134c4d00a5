// The scene resource cache's interfaces: named images and graph sets loaded
// once and shared, a pool of shared render-state attributes, and the
// request handler that loads what the cache does not hold yet.
//
// They live here, below the scene graph's users, so that the renderer and
// the resource kinds reach the cache through the central registry without
// linking the library that implements it.
//
// Every object the cache hands out carries one reference for the caller,
// whether it was cached already or has just been loaded; the cache keeps
// its own reference besides.
#pragma once

#include "xbase/IXUnknown.h"
#include "xbase/Rezur.h"

class XAttribute;
class XContainer;
class XImage;

inline constexpr GUID IID_IXResourceRequestHandler = {
    0x8F01194A, 0x3D08, 0x43F8, {0x91, 0xD1, 0x32, 0xCE, 0xB0, 0x82, 0x1A, 0x47}};
inline constexpr GUID CLSID_XResourceRequestHandler = {
    0x0EFC5697, 0x124E, 0x4F3C, {0x89, 0xAA, 0xE5, 0xE4, 0x7B, 0x6B, 0x2A, 0x6B}};
inline constexpr GUID IID_IXResourceManager = {
    0x15679409, 0x93B8, 0x4028, {0xA1, 0x16, 0x5B, 0x82, 0x73, 0x3B, 0x28, 0x06}};
inline constexpr GUID CLSID_XResourceManager = {
    0x077244A8, 0xF83C, 0x4977, {0x89, 0xC8, 0x6A, 0x28, 0xD6, 0xA0, 0x5E, 0x4D}};

// Loads an image or a graph set by name. The output is set to null first;
// on success it holds the object with one reference for the caller.
class IXResourceRequestHandler : public IXTypedObject
{
public:
    virtual HRESULT RequestImage(const char* pszName, XImage** ppImage) = 0;
    virtual HRESULT RequestGraphSet(const char* pszName, IXSerializable** ppGraphSet) = 0;
    // Kept in its place; answers E_NOTIMPL with a null output.
    virtual HRESULT RequestOther(const char* pszName, XContainer** ppObject) = 0;
};
QOR_DECLARE_IID(IXResourceRequestHandler, IID_IXResourceRequestHandler);

class IXResourceManager : public IXTypedObject
{
public:
    // Replaces the handler of uncached names (null: none).
    virtual HRESULT SetRequestHandler(IXResourceRequestHandler* pHandler) = 0;
    // Caches the object under the name (the cache adds its reference);
    // E_INVALIDARG for a null name or object.
    virtual HRESULT AddImage(const char* pszName, XImage* pImage) = 0;
    virtual HRESULT AddGraphSet(const char* pszName, IXSerializable* pGraphSet) = 0;
    // The object cached under the name (compared without regard to case),
    // else what the request handler loads, which is cached under the name.
    // E_FAIL without a handler; the handler's failure is returned and
    // nothing is cached.
    virtual HRESULT GetImage(const char* pszName, XImage** ppImage) = 0;
    virtual HRESULT GetGraphSet(const char* pszName, IXSerializable** ppGraphSet) = 0;
    // By the name's extension: "tga", "tif" and "tiff" as an image, "rtg" as
    // a graph set, "qor" as an object archive whose root is an image or a
    // graph set; a cached image or graph set of the name first.
    virtual HRESULT GetResource(const char* pszName, IXSerializable** ppObject) = 0;
    // The pooled attribute equal to the given one, else the given one, now
    // pooled; either way with a reference for the caller.
    virtual XAttribute* ShareAttribute(XAttribute* pAttribute) = 0;
    // Drops every cached object (and attribute) that only the cache still
    // holds; with bReleaseAll, first every cached image and graph set.
    virtual HRESULT Purge(bool bReleaseAll) = 0;
};
QOR_DECLARE_IID(IXResourceManager, IID_IXResourceManager);

// The cache singleton, made on first request (no reference added); null
// when no cache class is linked.
inline IXResourceManager* QorGetResourceManager()
{
    return static_cast<IXResourceManager*>(QorGetRezur()->GetSingleton(CLSID_XResourceManager));
}
