// Exported culling, visibility and level data, and the string table (see
// XS_Exported.h).
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Exported.h"

// Defines the containers declared in XS_Exported.h by expanding their field lists a second time,
// and implements the string table's access methods. AppendString adds the characters first and
// then one offset and one length that point at them. GetString goes the other way and checks each
// step, since the three arrays have independent counts.
QOR_DEFINE_CONTAINER(XS_XTREECULLNODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XVISIBILITYDATAITEM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XVISIBILITYDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSTRINGTABLE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPATHFINDERDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLLISIONGEOMETRY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLLISIONDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBOUNDBOXGROUP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XREGIONDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPOSITIONDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLIGHTGRID, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSCENERYEFFECTDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_DODOVORADOZUZOREDU, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDETAILOBJECTSDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRIGGERBOX, &g_XSUnit)

bool XStringTable::GetString(uint32_t i, std::u16string* pOut) const
{
    pOut->clear();
    if (i >= m_StringOffset.GetCount() || i >= m_StringLength.GetCount())
        return false;
    // Both values are widened to 64 bits so that the sum below cannot wrap: a start of 0xFFFFFFFF
    // plus a length of 1 would be 0 in 32 bits and pass the test.
    const uint64_t uStart = m_StringOffset.Elements<uint32_t>()[i];
    const uint64_t uLength = m_StringLength.Elements<uint16_t>()[i];
    if (uStart + uLength > m_StringData.GetCount())
        return false;
    const char16_t* p = m_StringData.Elements<char16_t>() + uStart;
    pOut->assign(p, p + uLength);
    return true;
}

bool XStringTable::AppendString(const std::u16string& text)
{
    if (text.size() > 0xFFFF)
        return false;
    uint32_t nOld = 0;
    char16_t* pData = QorMFGetWritableData<char16_t>(this, &XStringTable::m_StringData, &nOld,
                                                     static_cast<uint32_t>(text.size()), kResizeRelative);
    if (!pData && !text.empty())
        return false;
    // pData points at the start of the whole array, so the new text goes behind the nOld units
    // already there. With 5 units stored, "xy" lands at 5 and 6 and gets offset 5, length 2.
    std::copy(text.begin(), text.end(), pData + nOld);
    uint32_t* pOffset = QorMFGetWritableData<uint32_t>(this, &XStringTable::m_StringOffset, nullptr, 1, kResizeRelative);
    uint16_t* pLength = QorMFGetWritableData<uint16_t>(this, &XStringTable::m_StringLength, nullptr, 1, kResizeRelative);
    if (!pOffset || !pLength)
        return false;
    pOffset[m_StringOffset.GetCount() - 1] = nOld;
    pLength[m_StringLength.GetCount() - 1] = static_cast<uint16_t>(text.size());
    return true;
}
