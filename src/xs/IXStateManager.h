// The render-state manager as the draw action uses it: it keeps one
// attribute per render-state kind, the kind's default unless overridden.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class XAttribute;

inline constexpr GUID IID_IXStateManager = {0x5A38C1E7, 0x2D90, 0x4B6F, {0x8C, 0x54, 0xE1, 0x07, 0x3B, 0xD2, 0x69, 0xA8}};

class IXStateManager : public IXUnknown
{
public:
    // Recomposes the full state set: every kind's default, then the given
    // attributes over their kinds.
    virtual HRESULT ComposeStates(XAttribute* const* ppAttributes, uint32_t nCount) = 0;
    // The composed set (one attribute per kind) and its length.
    virtual XAttribute* const* GetStateSet(uint32_t* pnCount) = 0;
};
QOR_DECLARE_IID(IXStateManager, IID_IXStateManager);
