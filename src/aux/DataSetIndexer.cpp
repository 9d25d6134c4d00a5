// Per-vertex arrays of vertex data sets and the data-set indexer.
#include "aux/DataSetIndexer.h"

#include <algorithm>
#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFDescriptor.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

namespace
{
// Looks a field up by name through the set's class. Null comes back for a missing field, a
// single-value one or an array that is not plain, so callers can treat what they get as raw
// elements in a row.
XMFDescriptor* PlainField(XContainer* pSet, const char* pszName)
{
    XFieldDescriptor* pFD = XContainerClass::FindFieldByName(pSet->GetContainerClass(), pszName);
    if (!pFD || !pFD->IsMField())
        return nullptr;
    auto* pMFD = static_cast<XMFDescriptor*>(pFD);
    return pMFD->GetKind() == kArrayPlain ? pMFD : nullptr;
}
} // namespace

uint32_t XVertexArray::ValueSize() const
{
    // An array without a field has size 0. With elements of 4 bytes and nPerValue 3, one vertex's
    // value takes 12 bytes.
    return pField ? pField->GetElementSize() * nPerValue : 0;
}

XVertexArrays XVertexArrays::Of(XContainer* pSet)
{
    XVertexArrays out;
    if (!pSet)
        return out;
    if (XWeightSet* pWeights = QorDynamicCast<XWeightSet>(pSet))
    {
        // A count of 0 must not get into nPerValue, because CountValues divides by it.
        if (pWeights->m_uWeightCount == 0)
            return out;
        const bool bPalette = QorIsKindOf<XPaletteWeightSet>(pSet);
        for (const char* pszName : {"Weight", "Indices"})
        {
            // Plain weights stop after "Weight", palette weights go on to "Indices". Both arrays
            // are grouped by the weight count, and a missing field gives up the whole set rather
            // than half of it.
            if (out.nArrays == (bPalette ? 2u : 1u))
                break;
            XMFDescriptor* pMFD = PlainField(pSet, pszName);
            if (!pMFD)
                return XVertexArrays();
            out.a[out.nArrays++] = {pMFD, pWeights->m_uWeightCount};
        }
        return out;
    }
    // Sets without one value per vertex; the other platform's skinned
    // coordinates are floats whose grouping only its tools know.
    if (pSet->GetClass() == &XConstColorSet::c_class || QorIsKindOf<XMultiTexCoordSet>(pSet) ||
        QorIsKindOf<XNgcSkinCoordSet>(pSet) || !QorIsKindOf<XVertexDataSet>(pSet))
        return out;
    // Every other layout keeps its elements in field 2.
    const std::vector<XFieldDescriptor*>& list = pSet->GetContainerClass()->GetFieldList();
    if (list.size() < 3 || !list[2]->IsMField() || static_cast<XMFDescriptor*>(list[2])->GetKind() != kArrayPlain)
        return out;
    out.a[out.nArrays++] = {static_cast<XMFDescriptor*>(list[2]), 1};
    return out;
}

uint32_t XVertexArrays::CountValues(XContainer* pSet) const
{
    // With no arrays the result is 0; otherwise the first array replaces the start value. Palette
    // weights with 12 weights, 9 indices and 3 per vertex give min(4, 3) = 3 whole vertices.
    uint32_t nValues = nArrays ? 0xFFFFFFFFu : 0;
    for (uint32_t i = 0; i < nArrays; ++i)
    {
        uint32_t n = 0;
        a[i].pField->GetElements(pSet, &n);
        nValues = std::min(nValues, n / a[i].nPerValue);
    }
    return nValues;
}

bool XVertexArrays::Resize(XContainer* pSet, uint32_t nValues) const
{
    for (uint32_t i = 0; i < nArrays; ++i)
    {
        // The product is formed in 64 bits, so a large nValues is refused instead of wrapping to a
        // small size. A null array counts as failure only when elements were asked for.
        const uint64_t nElements = static_cast<uint64_t>(nValues) * a[i].nPerValue;
        if (nElements > 0xFFFFFFFFu || (!a[i].pField->GetElementsForWrite(pSet, static_cast<uint32_t>(nElements), 0,
                                                                          nullptr) &&
                                        nElements != 0))
            return false;
    }
    return true;
}

bool XVertexArrays::Gather(XContainer* pDest, XContainer* pSrc, const uint32_t* pIndices, uint32_t n) const
{
    // The two sets must be different objects: Resize would change the source's length, and the
    // loop would overwrite values still to be read. With indices {2, 0}, value 0 would be replaced
    // before value 1 copies it.
    const uint32_t nInCount = CountValues(pSrc);
    if (!Resize(pDest, n))
        return false;
    for (uint32_t i = 0; i < nArrays; ++i)
    {
        const uint32_t nSize = a[i].ValueSize();
        uint32_t nIgnored = 0;
        const uint8_t* pIn = a[i].pField->GetElements(pSrc, &nIgnored);
        uint8_t* pOut = a[i].pField->GetElementsForWrite(pDest, n * a[i].nPerValue, 0, nullptr);
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t nIndex = pIndices[k];
            // A bad index does not end the copy or change the result: the function still returns
            // true.
            if (QOR_CHECK(nIndex < nInCount, "nIndex < nInCount"))
                std::memcpy(pOut + static_cast<size_t>(k) * nSize, pIn + static_cast<size_t>(nIndex) * nSize, nSize);
            else
                std::memset(pOut + static_cast<size_t>(k) * nSize, 0, nSize);
        }
    }
    return true;
}

void DataSetIndexer::SetDataSet(XVertexDataSet* pSet)
{
    m_pSet = pSet;
    m_eKind = kUnsupported;
    m_Arrays = XVertexArrays();
    if (!pSet)
        return;
    // Classes are compared exactly, except for weights, so a class derived from XCoord3fSet stays
    // unsupported.
    QorClass* pClass = pSet->GetClass();
    if (pClass == &XCoord3fSet::c_class)
        m_eKind = kCoord3f;
    else if (pClass == &XColor4fSet::c_class)
        m_eKind = kColor4f;
    else if (pClass == &XColor4ubSet::c_class)
        m_eKind = kColor4ub;
    else if (pClass == &XNormal3fSet::c_class)
        m_eKind = kNormal3f;
    else if (pClass == &XTexCoord2fSet::c_class)
        m_eKind = kTexCoord2f;
    else if (QorIsKindOf<XWeightSet>(pSet))
        m_eKind = kWeight;
    if (m_eKind != kUnsupported)
        m_Arrays = XVertexArrays::Of(pSet);
    // Palette weights are copied as plain weights: their bone indices stay.
    if (m_eKind == kWeight)
        m_Arrays.nArrays = std::min(m_Arrays.nArrays, 1u);
    // Keeps the rule that a supported kind has an array, which CopyValue relies on when it uses
    // a[0].pField.
    if (m_Arrays.nArrays == 0)
        m_eKind = kUnsupported;
}

uint32_t DataSetIndexer::GetSize() const
{
    return m_pSet ? m_Arrays.CountValues(m_pSet) : 0;
}

bool DataSetIndexer::Resize(uint32_t nValues)
{
    return m_pSet && m_Arrays.Resize(m_pSet, nValues);
}

bool DataSetIndexer::CopyValue(uint32_t nDestIndex, const DataSetIndexer& rhs, uint32_t nSrcIndex)
{
    // All three checks run before the return, so one call can report several problems. Comparing
    // sizes as well as kinds refuses weight sets with different weight counts.
    const bool bSameType = QOR_CHECK(GetType() == rhs.GetType() && GetElementSize() == rhs.GetElementSize(),
                                     "GetType() == rhs.GetType()");
    const uint32_t nSrcSize = rhs.GetSize(), nDestSize = GetSize();
    const bool bSrcOk = QOR_CHECK(nSrcIndex < nSrcSize, "nSrcIndex < nSrcSize");
    const bool bDestOk = QOR_CHECK(nDestIndex < nDestSize, "nDestIndex < nDestSize");
    if (!bSameType || !bSrcOk || !bDestOk || m_eKind == kUnsupported)
        return false;
    const XVertexArray& array = m_Arrays.a[0];
    const uint32_t nSize = array.ValueSize();
    uint32_t nIgnored = 0, nElements = 0;
    const uint8_t* pIn = rhs.m_Arrays.a[0].pField->GetElements(rhs.m_pSet, &nIgnored);
    // Passing the present element count on to GetElementsForWrite keeps the array's length while
    // asking for write access.
    array.pField->GetElements(m_pSet, &nElements);
    uint8_t* pOut = array.pField->GetElementsForWrite(m_pSet, nElements, 0, nullptr);
    if (!pIn || !pOut)
        return false;
    std::memcpy(pOut + static_cast<size_t>(nDestIndex) * nSize, pIn + static_cast<size_t>(nSrcIndex) * nSize, nSize);
    return true;
}
