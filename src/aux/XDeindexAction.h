// The de-index action: replaces the indexed triangle, strip and fan sets of
// the shapes of a graph by their non-indexed counterparts, each vertex data
// set expanded so that element k is the element index k named. Binormals
// and tangents are not carried.
#pragma once

#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XDeindexAction = {0x8E78838E, 0xB4E2, 0x4C9B, {0x93, 0xA8, 0x47, 0x31, 0x61, 0x27, 0x6C, 0xE6}};
inline constexpr GUID IID_IXDeindexAction = {0x3D2277C3, 0x62E8, 0x4BFB, {0xAC, 0xF3, 0x70, 0x5D, 0xD0, 0xF7, 0x7F, 0x19}};

class IXDeindexAction : public IXGraphFilterAction
{
};
QOR_DECLARE_IID(IXDeindexAction, IID_IXDeindexAction);
