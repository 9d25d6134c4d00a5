// The to-triangle-set action: replaces the triangle strips and fans of the
// shapes of a graph by plain triangle lists, every triangle with its own
// three vertices (coordinates, normals, colours, texture coordinates and
// weights copied; binormals and tangents are not carried).
#pragma once

#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XToTriangleSetAction = {
    0x7F0CF0EC, 0x7D87, 0x4E7B, {0xAF, 0x76, 0xCB, 0x4B, 0xE2, 0x43, 0x62, 0x88}};
inline constexpr GUID IID_IXToTriangleSetAction = {
    0xC2CFAF43, 0x28A3, 0x4A6F, {0xBD, 0x06, 0x1E, 0x1F, 0x5E, 0xF2, 0x39, 0x1F}};

class IXToTriangleSetAction : public IXGraphFilterAction
{
};
QOR_DECLARE_IID(IXToTriangleSetAction, IID_IXToTriangleSetAction);
