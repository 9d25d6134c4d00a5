/*
 * Finds a container by name below a scene root, checks that it is a pixel-shader instance with the
 * wanted parameter, and writes the value straight into that parameter's contents. The return codes
 * tell a missing shader from a container of the wrong kind and from a parameter that does not fit.
 */
#include "grubs/Gui/GuiShaderValue.h"

#include "grubs/Gui/GuiMeshItemImpl.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"

namespace Gui
{
int32_t SetSceneShaderValue(XContainer* pRoot, const char* pszShader, const char* pszParam, const float* pfValues,
                            uint32_t nCount)
{
    if (!pRoot || !pszShader || !pszParam || !pfValues)
        return kShaderValue_NoShader;
    XSearchAction* pSearch = XSearchAction::Create();
    if (!pSearch)
        return kShaderValue_NoShader;
    XContainer* pFound = nullptr;
    if (XSUCCEEDED(pSearch->SetSearchName(pszShader)) && pSearch->Apply(pRoot) == S_OK)
        pFound = pSearch->GetResult();
    pSearch->Release();
    if (!pFound)
        return kShaderValue_NoShader;
    auto* pShader = QorDynamicCast<XPsShaderInstance>(pFound);
    if (!pShader)
        return kShaderValue_NotPixelShader;
    XUniformInstance* pParam = pShader->FindParameter(pszParam);
    XUniform* pContents = pParam ? pParam->GetContents() : nullptr;
    // The count picks the type that is looked for: one value needs a float, four need a vector.
    // Any other pairing ends in kShaderValue_NoParam with nothing written.
    if (nCount == 1)
        if (auto* pFloat = QorDynamicCast<XUniformFloat>(pContents))
        {
            pFloat->m_fValue = pfValues[0];
            return kShaderValue_Set;
        }
    if (nCount == 4)
        if (auto* pColour = QorDynamicCast<XUniformVector4f>(pContents))
        {
            pColour->SetValue(pfValues);
            return kShaderValue_Set;
        }
    return kShaderValue_NoParam;
}
} // namespace Gui
