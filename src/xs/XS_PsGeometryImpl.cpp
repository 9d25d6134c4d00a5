// Programmable geometry sets, and the programmable shape's stream handles
// (see XS_PsGeometry.h).
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"

// Gives checked access to a geometry set's vertex streams and caches, per shape, the
// vertex-program parameter handle of each stream. UpdateGeometryParameterHandles fills the cache
// by stream index, and GetGeometryParameterHandle reads it by that same index.
QOR_DEFINE_CONTAINER(XS_XPSGEOSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSMULTIGEOSET, &g_XSUnit)

XPsVertexDataSet* XPsGeoSet::GetStream(uint32_t i) const
{
    if (i >= m_VertexData.GetCount())
        return nullptr;
    return QorDynamicCast<XPsVertexDataSet>(static_cast<XContainer*>(m_VertexData.Elements<IXSerializable*>()[i]));
}

HRESULT XPsShape::UpdateGeometryParameterHandles(IXProgramCompiler* pCompiler)
{
    if (!QOR_CHECK(pCompiler != nullptr, "pCompiler"))
        return E_POINTER;
    if (m_bGeometryParameterHandlesValid)
        return S_OK;
    XPsGeoSet* pGeoSet = QorDynamicCast<XPsGeoSet>(m_pGeometry.Get());
    const uint32_t nStreams = pGeoSet ? pGeoSet->GetStreamCount() : 0;
    // The list is sized to the stream count; with no streams a null pointer is no failure, as the
    // loop never writes.
    uint32_t* pHandles =
        QorMFGetWritableData<uint32_t>(this, &XPsShape::m_GeometryParameterHandles, nullptr, nStreams);
    if (!pHandles && nStreams)
        return E_OUTOFMEMORY;
    XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(m_pShader.Get());
    XPsShaderPrototype* pPrototype = pInstance ? pInstance->GetPrototype() : nullptr;
    XPsProg* pVert = nullptr;
    if (pPrototype)
    {
        // The skinned program is consulted only when the prototype has no plain vertex program.
        pVert = pPrototype->GetVertProg();
        if (!pVert)
            pVert = pPrototype->GetSkinnedVertProg();
    }
    for (uint32_t i = 0; i < nStreams; ++i)
    {
        XPsVertexDataSet* pStream = pGeoSet->GetStream(i);
        // Unmatched streams still take a slot: if the second of three has no parameter, the list
        // reads handle, 0, handle.
        pHandles[i] = pStream && pVert && pVert->m_uApiHandle
                          ? pCompiler->FindParameter(pVert->m_uApiHandle, pStream->m_strPsParameterName)
                          : 0;
    }
    // Set last, so a failed call leaves the cache invalid and the next call tries again.
    m_bGeometryParameterHandlesValid = true;
    return S_OK;
}

uint32_t XPsShape::GetGeometryParameterHandle(uint32_t i) const
{
    return i < m_GeometryParameterHandles.GetCount() ? m_GeometryParameterHandles.Elements<uint32_t>()[i] : 0;
}
