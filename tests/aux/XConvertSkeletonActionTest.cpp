// The convert-skeleton action walks a graph with the standard methods and
// changes nothing; the attached object is held with one reference.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "aux/XConvertSkeletonAction.h"
#include "xs/XS_Skinning.h"

// Builds a chain of group, skin, skin shape, triangle set and weight set, applies the action to
// the root and compares links and weights with what was put in. The same weight set then shows
// which reference AttachObject takes and gives back.
TEST(ConvertSkeleton, WalksAGraphUnchangedAndHoldsTheAttachedObject)
{
    XGroup* pRoot = ConvNew<XGroup>();
    XSkin* pSkin = ConvNew<XSkin>();
    XSkinShape* pShape = ConvNew<XSkinShape>();
    XTriangleSet* pGeo = ConvNew<XTriangleSet>();
    XWeightSet* pWeights = ConvNew<XWeightSet>();
    pWeights->m_uWeightCount = 2;
    ConvSetArray<float>(pWeights, &XWeightSet::m_Weight, {0.25f, 0.75f});
    pGeo->m_pWeightSet.Set(pWeights);
    pShape->m_pGeometry.Set(pGeo);
    pSkin->AddChild(pShape);
    pRoot->AddChild(pSkin);

    QorPtr<XConvertSkeletonAction> pAction;
    pAction.Attach(ConvNew<XConvertSkeletonAction>());
    ASSERT_TRUE(pAction);
    EXPECT_EQ(pAction->Apply(pRoot), S_OK);
    EXPECT_EQ(pAction->GetBoneRecords().size(), 1u);
    EXPECT_EQ(pAction->GetIndexStack(), std::vector<uint32_t>{0});
    EXPECT_EQ(pShape->m_pGeometry.Get(), pGeo);
    EXPECT_EQ(pGeo->m_pWeightSet.Get(), pWeights);
    EXPECT_EQ(ConvGetArray<float>(pWeights, &XWeightSet::m_Weight), (std::vector<float>{0.25f, 0.75f}));

    // Attaching holds a reference; attaching none releases it.
    EXPECT_EQ(pAction->GetAttachedObject(), nullptr);
    // The count is taken once the graph holds its own references, so only the difference matters:
    // one more while attached, the old value after detaching.
    const uint16_t nBefore = pWeights->m_nRefCnt.load();
    pAction->AttachObject(pWeights);
    EXPECT_EQ(pAction->GetAttachedObject(), static_cast<IXUnknown*>(pWeights));
    EXPECT_EQ(pWeights->m_nRefCnt.load(), nBefore + 1);
    pAction->AttachObject(nullptr);
    EXPECT_EQ(pAction->GetAttachedObject(), nullptr);
    EXPECT_EQ(pWeights->m_nRefCnt.load(), nBefore);

    // Drops the references from creation. The weight set has been detached by now, so the graph's
    // links are the last to hold these objects.
    for (XContainer* p : std::initializer_list<XContainer*>{pWeights, pGeo, pShape, pSkin, pRoot})
        p->Release();
}
