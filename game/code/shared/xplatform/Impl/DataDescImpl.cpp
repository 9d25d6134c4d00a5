/*
 * Builds one field's description, hashing its name and aligning its offset.
 */
#include "xplatform/Impl/DataDescImpl.h"

#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_DataDescRealm = RegisterRealm("XPlatform::DataDesc");
} // namespace

DataDescImpl::DataDescImpl(const char* pszName, uint32_t uClassId, uint32_t uOffs)
    : m_Name(pszName), m_Code(HashName(pszName)), m_Class(uClassId), m_Offs(uOffs), m_Size(GetFieldSize(uClassId))
{
    // For size 4, offset 6 gives (6 + 3) / 4 * 4 = 8; offset 8 stays.
    m_Offs = (uOffs + m_Size - 1) / m_Size * m_Size;
}
} // namespace XPlatform
