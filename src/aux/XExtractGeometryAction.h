// The extract-geometry action: reads the triangles of a scene graph out to a
// consumer. In callback mode it reports whole triangles of plain and indexed
// triangle sets, corners in the root's space (or as stored), to an
// IXGeometryCallback. In stream mode it writes each indexed triangle set
// vertex by vertex, attribute by attribute and as stored, to an
// IXGeometryInputStream (see aux/XMeshBuilder.h).
#pragma once

#include <cstdint>

#include "aux/IXGeometryCallback.h"
#include "aux/XMeshBuilder.h"
#include "xctr/XAction.h"

inline constexpr GUID CLSID_XExtractGeometryAction = {
    0xE67F7482, 0xB2C3, 0x4B5E, {0xB0, 0xB5, 0x8C, 0xBC, 0x27, 0x84, 0xF5, 0x31}};
inline constexpr GUID IID_IXExtractGeometryAction = {
    0xA2B8A194, 0x2761, 0x4EF6, {0xAF, 0x6A, 0xB8, 0x55, 0x83, 0x4E, 0x1B, 0x88}};

class IXExtractGeometryAction : public IXAction
{
public:
    // Space modes: corners transformed into the root's space, or as stored.
    static constexpr uint32_t kSpaceRoot = 0, kSpaceLocal = 1;

    // A callback (held without a reference) switches the action to callback
    // mode and drops the output stream.
    virtual HRESULT SetGeometryCallback(IXGeometryCallback* pCallback) = 0;
    virtual IXGeometryCallback* GetGeometryCallback() = 0;
    virtual HRESULT SetSpaceMode(uint32_t uMode) = 0;
    virtual uint32_t GetSpaceMode() = 0;
    // A stream (a reference held) switches the action to stream mode and
    // clears the callback.
    virtual HRESULT SetOutputStream(IXGeometryInputStream* pStream) = 0;
    // No reference added.
    virtual IXGeometryInputStream* GetOutputStream() = 0;
};
QOR_DECLARE_IID(IXExtractGeometryAction, IID_IXExtractGeometryAction);
