// Feeds arbitrary bytes to the RTG loader. A load either fails with its
// logged message and keeps nothing, or gives a graph set that is released.
// AddressSanitizer reports any bad access; the live scene objects the
// loader makes are counted around every input, since LeakSanitizer cannot
// see objects that the class instance lists keep reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "aux/XRtgLoader.h"
#include "support/EngineStart.h"
#include "xbase/Rezur.h"
#include "xbase/XMemStorage.h"
#include "xctr/XAction.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"

namespace
{
uint32_t LiveObjects()
{
    return XGroup::c_class.GetInstanceCount() + XInteriorNode::c_class.GetInstanceCount() +
           XShape::c_class.GetInstanceCount() + XSimpleShader::c_class.GetInstanceCount() +
           XIndexedTriangleSet::c_class.GetInstanceCount() + XOglTextureMap::c_class.GetInstanceCount() +
           XMaterial::c_class.GetInstanceCount() + XTransform::c_class.GetInstanceCount() +
           XPivotTransform::c_class.GetInstanceCount() + XExternalReference::c_class.GetInstanceCount();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QorStartEngineOnce();
    static IXRtgLoader* s_pLoader = [] {
        XActionClass::InitialiseActionSystem();
        IXRtgLoader* p = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XRtgLoader, IID_IXRtgLoader, reinterpret_cast<void**>(&p));
        return p;
    }();
    if (!s_pLoader || nSize > 0xFFFFFFFFu)
        return 0;
    const uint32_t nBefore = LiveObjects();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    IXGraphSet* pSet = nullptr;
    const HRESULT hr = s_pLoader->Load(pStream, 0, &pSet);
    if ((hr == S_OK) != (pSet != nullptr))
        std::abort();
    if (pSet)
        pSet->Release();
    pStream->Release();
    if (LiveObjects() != nBefore)
        std::abort();
    return 0;
}
