#include "xplatform/Impl/DataDescImpl.h"

namespace XPlatform
{
DataDescImpl::DataDescImpl(const char* pszName, uint32_t uClassId, uint32_t uOffs)
    : m_Name(pszName), m_Code(HashName(pszName)), m_Class(uClassId), m_Offs(uOffs)
{
    const uint32_t uSize = GetFieldSize(uClassId);
    m_Offs = (uOffs + uSize - 1) / uSize * uSize;
}
} // namespace XPlatform
