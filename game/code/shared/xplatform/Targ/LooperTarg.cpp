/*
 * Each send is received within the same call, from member copies that are overwritten by the next
 * send through this object.
 */
#include "xplatform/Targ/LooperTarg.h"

namespace XPlatform
{
void LooperTarg::OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2)
{
    m_Part1.assign(pPart1, pPart1 + uSize1);
    if (pPart2 && uSize2)
        m_Part2.assign(pPart2, pPart2 + uSize2);
    else
        m_Part2.clear();
    OnDataRecv(m_Part1.data(), uSize1, m_Part2.data(), static_cast<uint32_t>(m_Part2.size()));
}
} // namespace XPlatform
