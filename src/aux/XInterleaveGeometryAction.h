// The interleave geometry action: replaces the geometry set of each shape
// by an XInterleavedGeoSet whose vertex buffer holds every attribute of a
// vertex side by side (weights, texture coordinates, colour, normal,
// position), when its target is 9.
#pragma once

#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XInterleaveGeometryAction = {
    0xC4561D6C, 0xC92F, 0x480C, {0x87, 0xB6, 0xC1, 0x0F, 0xCD, 0xCC, 0xC0, 0xA7}};
inline constexpr GUID IID_IXInterleaveGeometryAction = {
    0xAF027CD0, 0x8474, 0x4988, {0xBD, 0x0A, 0xEA, 0x9A, 0x23, 0xDE, 0xD3, 0xCB}};

class IXInterleaveGeometryAction : public IXGraphFilterAction
{
public:
    // The only target that converts.
    static constexpr int32_t kTargetInterleaved = 9;

    virtual HRESULT SetTarget(int32_t nTarget) = 0;
    virtual int32_t GetTarget() = 0;
    // The new sets' "Type" becomes kIntGeoType_Stripped.
    virtual HRESULT SetStripped(bool bStripped) = 0;
    virtual HRESULT SetInterleaveNormals(bool bInterleave) = 0;
    // Any colour set is attached as the new set's "ColorSet" (kConstColor)
    // instead of being interleaved.
    virtual HRESULT UseConstantColor() = 0;
    // Set again for each shape from its shader's texture stages.
    virtual HRESULT SetInterleaveTexCoords(bool bInterleave) = 0;
};
QOR_DECLARE_IID(IXInterleaveGeometryAction, IID_IXInterleaveGeometryAction);
