// The RTG text geometry loader: reads a line-oriented export of a modelled
// scene (header switches, a material list, a node hierarchy with transforms,
// and objects with vertex, colour, normal, texture-coordinate and polygon
// tables) into a new graph set holding one scene graph named "geometry".
// Each object's polygons are welded by a mesh builder into indexed triangle
// sets, which become shapes under the object's node sharing one shader
// made from the object's material.
//
//     IXRtgLoader* p = nullptr;
//     QorGetRezur()->CreateInstance(CLSID_XRtgLoader, IID_IXRtgLoader, (void**)&p);
//     IXGraphSet* pSet = nullptr;
//     if (p->Load(pStream, 0, &pSet) == S_OK)
//         Use(pSet);
//
// The file is outside input: every count, index, level and token is checked
// against what the file holds, and a file that breaks a rule makes Load
// fail, logging one line "RTG File(<line>) : Exception: <message>" to the
// unit's warning stream; nothing of the partly read file is kept.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class IXGraphSet;
class IXStream;
class QorClass;

inline constexpr GUID CLSID_XRtgLoader = {0xB4789C3F, 0x77A9, 0x4625, {0xA5, 0xA1, 0xAB, 0xC3, 0x16, 0x19, 0x64, 0x62}};
inline constexpr GUID IID_IXGeometryLoader = {0x5F0E2C93, 0x1B7A, 0x4E48, {0x8D, 0x26, 0xA9, 0x43, 0x70, 0xE1, 0x5C, 0x0B}};
inline constexpr GUID IID_IXRtgLoader = {0xD3A61F08, 0x94C2, 0x4B7E, {0xA1, 0x5D, 0x3E, 0x8B, 0x02, 0x7F, 0xC4, 0x69}};

// Makes a graph set from a stream of some geometry format.
class IXGeometryLoader : public IXUnknown
{
public:
    // Reads the stream from its position to its end. On success the new
    // graph set goes to *ppGraphSet with one reference and the result is 0;
    // otherwise *ppGraphSet is null.
    virtual HRESULT Load(IXStream* pStream, uint32_t uReserved, IXGraphSet** ppGraphSet) = 0;
};
QOR_DECLARE_IID(IXGeometryLoader, IID_IXGeometryLoader);

class IXRtgLoader : public IXGeometryLoader
{
public:
    // False (the default): texture file names are cut to the part after
    // the last "/" or "\".
    virtual HRESULT SetKeepTexturePaths(bool bKeep) = 0;
    // True: texture images are fetched through the resource manager at
    // once; otherwise (and when it has none) textures refer to the image by
    // name.
    virtual HRESULT SetLoadTextures(bool bLoad) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXRtgLoader, IID_IXRtgLoader);
