// The geometry quantisation action: replaces float vertex sets by 16-bit or
// packed forms under a quantisation mode (3, 4, 5, 9 or 10), and in every
// mode turns the float streams of programmable-shader shapes into 16-bit
// streams, handing the shader the values that undo the quantisation.
#pragma once

#include "xs/XS_GraphFilter.h"

inline constexpr GUID CLSID_XGeoquantAction = {0x6B47B527, 0xAC45, 0x4CAC, {0x8F, 0x5E, 0x34, 0xF8, 0x8B, 0x18, 0xDC, 0x88}};
inline constexpr GUID IID_IXGeoquantAction = {0xEEBDD719, 0x4D16, 0x4024, {0xBB, 0x0F, 0x17, 0xE9, 0xBC, 0xD0, 0x7D, 0x6B}};

class IXGeoquantAction : public IXGraphFilterAction
{
public:
    virtual HRESULT SetQuantMode(int32_t nMode) = 0;
    virtual int32_t GetQuantMode() = 0;
};
QOR_DECLARE_IID(IXGeoquantAction, IID_IXGeoquantAction);
