// A scheme value map as an option button reads it: its entries' language
// keys and its display format. The maps live as long as the scheme
// manager, so a view holds only the map's address.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Match/ValueMap.h"

class SchemeMapView : public FeValueMapView
{
public:
    explicit SchemeMapView(const ValueMapBase* pMap = nullptr) : m_pMap(pMap) {}
    uint32_t GetNumEntries() const override { return m_pMap ? m_pMap->GetNumEntries() : 0; }
    const char* GetGuiText(uint32_t uEntry) const override { return m_pMap ? m_pMap->GetText(uEntry) : ""; }
    const char* GetFormatText() const override { return m_pMap && m_pMap->GetFormat() ? m_pMap->GetFormat() : ""; }

private:
    const ValueMapBase* m_pMap;
};
