// The attribute optimiser's removals (no attribute pool in this program:
// shareable attributes stay as they are) and the texture optimiser.
#include <gtest/gtest.h>

#include <vector>

#include "XsTestSupport.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_Optimise.h"
#include "xs/XS_Shaders.h"

namespace
{
// Removes attributes from a shader's list by class and by equality with a given attribute, first
// through a graph filter and then by applying the action directly. The removal lists stay in the
// action between runs, so the second run adds to the first. The texture action is then applied to
// the emptied shader.
TEST(XsOptimiseAttributes, RemovesByClassAndByEqualAttribute)
{
    XActionClass::InitialiseActionSystem();
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    std::vector<XAttribute*> attributes = {XsNew<XBlendModeGL>(), XsNew<XAlphaTest>(), XsNew<XBlendModeGL>(),
                                           XsNew<XCullFace>(), XsNew<XAlphaTest>()};
    // Makes this alpha test differ from the default one added below, so equality must spare it.
    static_cast<XAlphaTest*>(attributes[4])->m_fRefValue = 0.5f;
    for (XAttribute* p : attributes)
    {
        p->SetInternalFlags(0x01);
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);
    }
    XOptimizeAttributesAction* pAction = QorCreateInstance<XOptimizeAttributesAction>();
    pAction->AddRef();
    EXPECT_EQ(pAction->AddRemovedAttribute(nullptr), E_INVALIDARG);
    // Added before the walk: the list survives Begin.
    XAlphaTest* pUnwanted = XsNew<XAlphaTest>();
    pAction->AddRemovedAttribute(pUnwanted);
    pAction->AddRemovedClass(&XBlendModeGL::c_class);
    // Run as a graph filter does: Begin, Apply (Begin, walk, End), End.
    XGraphFilter* pFilter = XGraphFilter::Create();
    pFilter->AddRef();
    pFilter->AddAction(pAction);
    ASSERT_EQ(pFilter->Apply(pShader), S_OK);
    const std::vector<IXSerializable*> left = GetArray<IXSerializable*>(pShader, &XSimpleShader::m_Attributes);
    // Entries 0 and 2 go by class and entry 1 because it equals the unwanted attribute, though it
    // is a different object. The cull face and the changed alpha test remain, in order.
    EXPECT_EQ(left, (std::vector<IXSerializable*>{attributes[3], attributes[4]}));

    // Naming the base class matches the derived attributes too, which empties the list.
    pAction->AddRemovedClass(&XAttribute::c_class);
    ASSERT_EQ(pAction->Apply(pShader), S_OK);
    EXPECT_EQ(pShader->m_Attributes.GetCount(), 0u);

    XOptimizeTexturesAction* pTextures = QorCreateInstance<XOptimizeTexturesAction>();
    pTextures->AddRef();
    EXPECT_EQ(pTextures->Apply(pShader), S_OK);
    EXPECT_EQ(pTextures->Reserved(), E_NOTIMPL);
    pTextures->Release();
    pFilter->Release();
    pAction->Release();
    pUnwanted->Release();
    for (XAttribute* p : attributes)
        p->Release();
    pShader->Release();
}
} // namespace
