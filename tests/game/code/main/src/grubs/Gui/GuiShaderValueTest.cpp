// Shader values written by the shader instance's name into a hand-built
// scene: colours and floats set, and a missing shader, a container of the
// name that is no pixel shader, and missing or mistyped parameters told
// apart and left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiShaderValue.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace
{
template <class T> T* AddUniform(XPsShaderInstance* pShader, const char* pszName)
{
    T* pUniform = QorCreateHeld<T>();
    pUniform->m_strName = pszName;
    XUniformInstance* pInstance = QorCreateHeld<XUniformInstance>();
    pInstance->SetContents(pUniform);
    pUniform->Release();
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    pInstance->Release();
    return pUniform;
}

} // namespace

TEST(GuiShaderValue, WritesTheNamedShadersParameterOnly)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    // Root { Panel (shape, "FE_Panel": BlueprintscaleColor, FadeNum), "GrubShader" (a plain node) }
    XGroup* pRoot = QorCreateHeld<XGroup>();
    XShape* pShape = QorCreateHeld<XShape>();
    pShape->m_strName = "Panel";
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    pShader->m_strName = "FE_Panel";
    auto* pScale = AddUniform<XUniformVector4f>(pShader, "BlueprintscaleColor");
    auto* pFade = AddUniform<XUniformFloat>(pShader, "FadeNum");
    pShape->m_pShader.Set(pShader);
    pShader->Release();
    pRoot->AddChild(pShape);
    pShape->Release();
    XNode* pNode = QorCreateHeld<XNode>();
    pNode->m_strName = "GrubShader";
    pRoot->AddChild(pNode);
    pNode->Release();

    const float afScale[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "FE_Panel", "BlueprintscaleColor", afScale, 4), Gui::kShaderValue_Set);
    EXPECT_FLOAT_EQ(pScale->m_Value.y, 0.25f);
    EXPECT_FLOAT_EQ(pScale->m_Value.w, 1.0f);
    const float fHalf = 0.5f;
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "FE_Panel", "FadeNum", &fHalf, 1), Gui::kShaderValue_Set);
    EXPECT_FLOAT_EQ(pFade->m_fValue, 0.5f);
    // A float asked of a colour, an unknown parameter, an unknown shader.
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "FE_Panel", "BlueprintscaleColor", &fHalf, 1),
              Gui::kShaderValue_NoParam);
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "FE_Panel", "DamageNum", &fHalf, 1), Gui::kShaderValue_NoParam);
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "FE_Recolour", "FadeNum", &fHalf, 1), Gui::kShaderValue_NoShader);
    EXPECT_EQ(Gui::SetSceneShaderValue(nullptr, "FE_Panel", "FadeNum", &fHalf, 1), Gui::kShaderValue_NoShader);
    EXPECT_FLOAT_EQ(pScale->m_Value.x, 0.5f);
    // Found but no pixel shader: the caller decides what to report.
    EXPECT_EQ(Gui::SetSceneShaderValue(pRoot, "GrubShader", "DamageNum", &fHalf, 1),
              Gui::kShaderValue_NotPixelShader);
    pRoot->Release();
}
