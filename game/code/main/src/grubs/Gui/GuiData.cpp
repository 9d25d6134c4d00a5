/*
 * Reads one layout record as a run of fields. Open finds the record and sets the cursor past its
 * length word; each read asks Take whether the bytes are there, then moves the cursor on and the
 * remaining size down. The first read that does not fit marks the reader failed, which lasts until
 * Open starts it afresh.
 */
#include "grubs/Gui/GuiData.h"

#include <cstring>

#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTransform.h"
#include "xbase/XDebug.h"

namespace Gui
{
bool Data::Open(uint32_t uItemId)
{
    *this = Data();
    const uint8_t* pRecord = DataLibImplFindRecord(uItemId);
    m_bReversed = DataLibImplIsByteReversed();
    if (!pRecord)
        return false;
    // The loader checked that the length fits the blob.
    uint32_t uLength = 0;
    // Copied by bytes, since a record may start at an unaligned offset.
    std::memcpy(&uLength, pRecord, 4);
    m_Size = m_bReversed ? __builtin_bswap32(uLength) : uLength;
    m_pCursor = pRecord + 4;
    return true;
}

bool Data::Take(uint32_t uSize)
{
    if (m_bFailed)
        return false;
    if (!QOR_CHECK(m_Size >= uSize, "m_Size >= Size"))
    {
        m_bFailed = true;
        m_Size = 0;
        return false;
    }
    return true;
}

bool Data::Read(void* pField, uint32_t uSize)
{
    auto* pOut = static_cast<uint8_t*>(pField);
    if (!Take(uSize))
    {
        std::memset(pOut, 0, uSize);
        return false;
    }
    // When reversed, the file bytes 00 00 01 02 are stored as 02 01 00 00.
    for (uint32_t i = 0; i < uSize; ++i)
        pOut[i] = m_pCursor[m_bReversed ? uSize - 1 - i : i];
    m_pCursor += uSize;
    m_Size -= uSize;
    return true;
}

bool Data::ReadRaw(void* pField, uint32_t uSize)
{
    if (!Take(uSize))
    {
        std::memset(pField, 0, uSize);
        return false;
    }
    std::memcpy(pField, m_pCursor, uSize);
    m_pCursor += uSize;
    m_Size -= uSize;
    return true;
}

bool Data::ReadColour(uint8_t aColour[4])
{
    const uint32_t aSlot[4] = {0, 1, 3, 2};
    bool bOk = true;
    // Read stands before bOk so that it still runs after a failure and zeroes the remaining bytes.
    for (uint32_t i = 0; i < 4; ++i)
        bOk = Read(&aColour[aSlot[i]], 1) && bOk;
    return bOk;
}

bool Data::ReadText(Text& text, uint32_t* puTextId)
{
    uint32_t uTextId = 0;
    const bool bOk = Read(uTextId);
    if (puTextId)
        *puTextId = uTextId;
    text.SetFromTextId(uTextId);
    return bOk;
}

bool Data::ReadTransform(Transform& transform)
{
    float afValues[3] = {};
    bool bOk = true;
    for (float& f : afValues)
        bOk = Read(f) && bOk;
    transform = Transform::FromChildRecord(afValues[0], afValues[1], afValues[2]);
    return bOk;
}

void Data::Stop()
{
    m_bFailed = true;
    m_Size = 0;
}
} // namespace Gui
