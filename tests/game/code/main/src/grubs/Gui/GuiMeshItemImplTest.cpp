// Mesh items: fitting the model into the item (and keeping its aspect),
// an empty or missing mesh not retried every frame, the first clips "Base"
// and "Go", a missing clip staying pending, and the record; then the same
// through the engine's mesh instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiRenderSupport.h"
#include "GuiTestSupport.h"
#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_GraphSet.h"

using Gui::MeshItemImpl;

namespace
{
// A mesh whose clips are "Base", "Go" and "Spin"; every call is logged.
struct FakeMesh : Gui::MeshGraphics
{
    // These statics are shared by all the fake meshes and outlive a single test, so
    // MeshTest::SetUp clears the log and the count.
    static inline std::vector<std::string> s_Log;
    static inline int s_nMade = 0;
    // Points to the newest mesh without owning it. The destructor resets it only if it still
    // points to the mesh being destroyed, so an older mesh that goes later does not hide the newer
    // one.
    static inline FakeMesh* s_pLast = nullptr;
    FakeMesh()
    {
        ++s_nMade;
        s_pLast = this;
    }
    ~FakeMesh() override
    {
        if (s_pLast == this)
            s_pLast = nullptr;
    }
    void SetOn(bool bOn) override { s_Log.push_back(bOn ? "on" : "off"); }
    // Returns the clip's place in the list: 0 for "Base", 1 for "Go", 2 for "Spin", and -1 for a
    // clip the mesh lacks.
    int32_t FindAnim(const char* pszName) override
    {
        const std::vector<std::string> clips = {"Base", "Go", "Spin"};
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i] == pszName)
                return int32_t(i);
        return -1;
    }
    bool PlayAnim(const char* pszName, uint8_t uMode, float fSpeed, int32_t* pnHandle) override
    {
        // The speed is logged as a whole number of tenths: 1.0 gives "10" and 0.5 gives "5".
        s_Log.push_back(std::string("play ") + pszName + " " + std::to_string(uMode) + " " +
                        std::to_string(int(fSpeed * 10)));
        *pnHandle = FindAnim(pszName) < 0 ? -1 : 7;
        // The handle 7 is arbitrary, and the tests look for it in the item; -1 means that nothing
        // was started.
        return *pnHandle != -1;
    }
    void StopAnims(int32_t nHandle) override { s_Log.push_back("stop " + std::to_string(nHandle)); }
    // The log holds the clip and the weight cut to a whole number, but not the time, so "pose 0 0"
    // is "Base" with a weight below 1.
    void SetPose(int32_t nClip, float fTime, float fWeight) override
    {
        s_Log.push_back("pose " + std::to_string(nClip) + " " + std::to_string(int(fWeight)));
    }
    bool IsFinished(int32_t) override { return m_bFinished; }
    float GetAnimLength(int32_t) override { return 2.0f; }
    void SetTint(const float*) override {}
    // Keeps the matrix, so that the tests can read the scale from its diagonal; the place comes
    // from its fourth row.
    void Place(int32_t, const XMatrix43f& matrix) override { m_Matrix = matrix; }
    bool GetWorldPosition(float afOut[3]) override
    {
        afOut[0] = m_Matrix.m41, afOut[1] = m_Matrix.m42, afOut[2] = m_Matrix.m43;
        return true;
    }
    XMatrix43f m_Matrix = {};
    bool m_bFinished = false;
};

struct MeshTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        FakeMesh::s_Log.clear();
        FakeMesh::s_nMade = 0;
        // "Missing" cannot be made.
        Gui::SetMeshGraphicsFactory([](const char* pszMesh) -> Gui::MeshGraphics* {
            // A null result stands for a mesh that cannot be made. Otherwise the new mesh belongs
            // to the caller; the tests never delete one themselves.
            return std::string(pszMesh) == "Missing" ? nullptr : new FakeMesh;
        });
        CoreFixture::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the fixture goes down first, so the factory is in place for as
        // long as the fixture's GUI exists.
        CoreFixture::TearDown();
        Gui::SetMeshGraphicsFactory(nullptr);
    }
    // Gives a visible, active item under the main item. The mesh is not made here but at the next
    // Gui::Update, so a test can still change flags first. The returned pointer holds no reference
    // and is good only while the main item keeps the child.
    MeshItemImpl* Add(float w, float h, const char* pszMesh, float fModelW = 2.0f, float fModelH = 4.0f)
    {
        auto* p = new MeshItemImpl();
        p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        p->SetSize({w, h});
        p->SetModelSize(fModelW, fModelH);
        p->SetMeshName(pszMesh);
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
};
} // namespace

TEST_F(MeshTest, TheModelFitsTheItem)
{
    struct Row
    {
        // The item's size, whether the aspect is kept, and the expected scale without the mode's
        // 0.5. Fitting 2 x 4 into 100 x 100 gives 100/2 = 50 and 100/4 = 25. With the aspect kept
        // in 100 x 50, the expected values are those of the shorter side used both ways: 50/2 = 25
        // and 50/4 = 12.5.
        float w, h;
        bool bKeep;
        float sx, sy;
    };
    // A 2 x 4 model; the mode's scale 0.5 on top.
    for (const Row& row : {Row{100, 100, false, 50, 25}, Row{100, 50, true, 25, 12.5f}})
    {
        MeshItemImpl* p = Add(row.w, row.h, "Panel");
        if (row.bKeep)
            p->ModifyFlags(0, Gui::kMeshFlag_KeepAspect);
        Gui::Update();
        ASSERT_NE(FakeMesh::s_pLast, nullptr);
        EXPECT_FLOAT_EQ(FakeMesh::s_pLast->m_Matrix.m11, 0.5f * row.sx);
        EXPECT_FLOAT_EQ(FakeMesh::s_pLast->m_Matrix.m22, 0.5f * row.sy);
        // The depth is not scaled, neither by the fit nor by the mode.
        EXPECT_FLOAT_EQ(FakeMesh::s_pLast->m_Matrix.m33, 1.0f);
        // Takes the item out before the next row, so that each row starts without the item of the
        // one before.
        Gui::GetMainItem()->RemoveAt(Gui::GetMainItem()->IndexOf(p));
    }
}

TEST_F(MeshTest, AnEmptyOrMissingMeshIsNotTriedAgain)
{
    MeshItemImpl* pEmpty = Add(10, 10, "");
    MeshItemImpl* pMissing = Add(10, 10, "Missing");
    for (int i = 0; i < 3; ++i)
    {
        // Asks for a new layout each time round, so that every Update gives both items another
        // chance to make their mesh.
        Gui::InvalidateLayout();
        Gui::Update();
    }
    EXPECT_EQ(FakeMesh::s_nMade, 0);
    // The failure is remembered in this flag. An empty name counts as a failure just like a name
    // the factory cannot make.
    EXPECT_TRUE(pEmpty->AreAnyFlags(Gui::kMeshFlag_Failed));
    EXPECT_TRUE(pMissing->AreAnyFlags(Gui::kMeshFlag_Failed));
    // A new name tries again.
    pMissing->SetMeshName("Panel");
    Gui::Update();
    EXPECT_EQ(FakeMesh::s_nMade, 1);
    EXPECT_FALSE(pMissing->AreAnyFlags(Gui::kMeshFlag_Failed));
}

TEST_F(MeshTest, BaseIsPosedThenGoPlaysAndMissingClipsWait)
{
    MeshItemImpl* p = Add(10, 10, "Panel");
    Gui::Update();
    // The order matters: the mesh is switched on, posed with "Base", and only then is "Go"
    // started, here in mode 1 at speed 1.0.
    EXPECT_EQ(FakeMesh::s_Log, (std::vector<std::string>{"on", "pose 0 0", "play Go 1 10"}));
    EXPECT_STREQ(p->GetCurrentAnim().Get(), "Go");
    EXPECT_EQ(p->GetPlayHandle(), 7);
    // Pending until the next layout.
    p->SetAnimation("Spin", 2, 0.5f);
    // SetAnimation just stores the request. Until a layout has started the clip, it does not count
    // as finished.
    EXPECT_FALSE(p->HasAnimationFinished());
    Gui::Update();
    EXPECT_EQ(FakeMesh::s_Log.back(), "play Spin 2 5");
    FakeMesh::s_pLast->m_bFinished = true;
    EXPECT_TRUE(p->HasAnimationFinished());
    // A clip the mesh lacks stays pending, tried again at each layout.
    p->SetAnimation("Wave", 1, 1.0f);
    Gui::Update();
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Wave");
    // The fake mesh still says finished, as its flag was set above and it is the same instance.
    // The answer is false because a pending clip comes first.
    EXPECT_FALSE(p->HasAnimationFinished());
    // Hidden, the instance goes; the current clip's name stays.
    p->SetAnimation("Spin", 1, 1.0f);
    Gui::Update();
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(p->GetGraphics(), nullptr);
    // The handle belonged to the instance that is gone, so it goes back to -1. The clip's name is
    // kept by the item itself and survives.
    EXPECT_EQ(p->GetPlayHandle(), -1);
    EXPECT_STREQ(p->GetCurrentAnim().Get(), "Spin");
}

TEST_F(MeshTest, TheRecordGivesModelNameAndFirstClip)
{
    Gui::LayoutItem item = Gui::MakeLayoutItem("MeshItemImpl", "Arrow", 0x3, {100.0f, 100.0f});
    Gui::MeshItemRecord record;
    record.fModelWidth = 4.0f;
    record.fModelHeight = 2.0f;
    record.meshName = "Panel";
    record.firstAnim = "Spin";
    // The mesh fields go into the part of the record that follows the base item's fields, where
    // the reader expects them.
    record.Write(item.extra);
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems({{"Arrow", item}}, true);
    ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "FrontEnd.gui"));
    Gui::BaseItem made;
    Gui::BaseItem::Create(made, Gui::Hash::Of("Arrow"));
    Gui::MeshItem mesh(made);
    ASSERT_TRUE(mesh.Get());
    EXPECT_STREQ(mesh->GetMeshName().Get(), "Panel");
    EXPECT_STREQ(mesh->GetPendingAnim().Get(), "Spin");
    Gui::GetMainItem()->AddChild(mesh.Get());
    Gui::Update();
    // A pending first clip: "Go" is not started over it.
    EXPECT_EQ(FakeMesh::s_Log, (std::vector<std::string>{"on", "pose 0 0", "play Spin 0 10"}));
    // The item is 100 wide and the model 4, so the fit is 25, halved by the mode's scale to 12.5.
    EXPECT_FLOAT_EQ(FakeMesh::s_pLast->m_Matrix.m11, 0.5f * 25.0f);
    Gui::MeshItem none;
    // A handle without an item answers that the animation has finished, so code waiting on it does
    // not wait forever.
    EXPECT_TRUE(none.HasAnimationFinished());
}

// The engine's side: a mesh item draws through a mesh instance of a mesh
// bundle built here, in the GUI's layer, posed with "Base" and playing
// "Go"; a clip the mesh lacks stays pending; hiding the item lets the
// instance go.
namespace mesh_engine_test
{
// A straight line from 0 to 10 over fLength, held constant outside. Both keys carry the slope 10 /
// fLength, which is 10 for "Base" and 5 for "Go", so fLength must not be zero. Attribute 0 is the
// single one that NewPanel sets up.
XAnimCurve Curve(float fLength)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = 0;
    const float fSlope = 10.0f / fLength;
    curve.Keys = {{0.0f, 0.0f, 1.0f, fSlope, 1.0f, fSlope}, {fLength, 10.0f, 1.0f, fSlope, 1.0f, fSlope}};
    return curve;
}

// Root, an arm moved by the clips "Base" and "Go".
XMeshDescriptor* NewPanel()
{
    XGroup* pRoot = QorCreateInstance<XGroup>();
    pRoot->m_strName = "Root";
    XTransform* pRootCore = XTransform::Create();
    pRoot->SetCore(pRootCore);
    XGroup* pArm = QorCreateInstance<XGroup>();
    pArm->m_strName = "Arm";
    XTransform* pArmCore = XTransform::Create();
    pArmCore->SetTranslate(1, 0, 0);
    pArm->SetCore(pArmCore);
    pRoot->AddChild(pArm);
    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    // This reference is held by the function and dropped below, once the graph set has taken the
    // library in.
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(1);
    uint8_t uField = 0;
    // The clips address a field by its index in the class's field list, so "Translate" is looked
    // up by name rather than given as a fixed number.
    const std::vector<XFieldDescriptor*>& fields = pArmCore->GetContainerClass()->GetFieldList();
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::string(fields[i]->GetName()) == "Translate")
            uField = static_cast<uint8_t>(i);
    *pLibrary->GetAttribute(0) = {"Arm", uField, 0, XAnimInstance::kFlagCore};
    std::vector<XAnimCurve>* pCurves = nullptr;
    // The call points pCurves at the new clip's curves, which the next line fills. The pointer is
    // used again for the second clip, so each clip is filled before the next one is added.
    pLibrary->AddClipCurves({"Base", 1.0f}, &pCurves, 0);
    *pCurves = {Curve(1.0f)};
    pLibrary->AddClipCurves({"Go", 2.0f}, &pCurves, 0);
    *pCurves = {Curve(2.0f)};
    EXPECT_EQ(pLibrary->Optimise(), S_OK);
    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    pSet->AddGraph(GUID_MeshAnimInfo, QorCreateInstance<XAnimInfo>(), "Info");
    // The graph set holds these objects now, so the function's own references can go.
    pLibrary->Release();
    pRootCore->Release();
    pArmCore->Release();
    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    // Items find the mesh by this id: it has to match the name given to SetMeshName.
    pMesh->SetResourceId("Panel");
    pMesh->SetGraphSet(pSet);
    pSet->Release();
    pMesh->LoadFrom(pMesh);
    return pMesh;
}

struct EngineMeshTest : GuiTest::RenderFixture
{
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Taken before a mesh item exists. The test and TearDown compare against it, so instances
        // made elsewhere do not disturb the count.
        m_uMeshes = XMeshInstance::GetInitialisedCount();
        XObjectList* pList = QorCreateInstance<XObjectList>();
        pList->AddRef();
        pList->AddObject(GUID_GraphicalResource, NewPanel());
        // Starts as a failure, so a save that does not set the result is not taken for a success.
        HRESULT hr = E_FAIL;
        const std::vector<uint8_t> bundle = SaveGraph(pList, &hr);
        // The bundle is loaded from the saved bytes, so the live objects are no longer needed.
        // Releasing before the checks also frees them when a check stops SetUp.
        pList->Release();
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(m_pGrm->LoadBundleFrom("Meshes", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }
    void TearDown() override
    {
        // The items go first, as they hold the mesh instances. Only then can the count be back at
        // its start and the bundle be unloaded.
        Gui::GetMainItem()->RemoveAll();
        EXPECT_EQ(XMeshInstance::GetInitialisedCount(), m_uMeshes);
        if (m_pGrm)
            m_pGrm->UnloadBundle("Meshes");
        RenderFixture::TearDown();
    }
    uint32_t m_uMeshes = 0;
};

TEST_F(EngineMeshTest, TheEngineMeshIsPlacedInTheGuiLayerAndPlaysGo)
{
    auto* p = new MeshItemImpl();
    p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    p->SetSize({100.0f, 50.0f});
    p->SetModelSize(2.0f, 1.0f);
    p->SetMeshName("Panel");
    Gui::GetMainItem()->AddChild(p);
    Gui::Update();
    ASSERT_NE(p->GetGraphics(), nullptr);
    EXPECT_EQ(XMeshInstance::GetInitialisedCount(), m_uMeshes + 1);
    EXPECT_FALSE(p->AreAnyFlags(Gui::kMeshFlag_Failed));
    EXPECT_STREQ(p->GetCurrentAnim().Get(), "Go");
    EXPECT_NE(p->GetPlayHandle(), -1);
    // "Go" lasts 2 seconds and has just been started.
    EXPECT_FALSE(p->HasAnimationFinished());
    // The engine's index for a clip is not fixed here; what counts is that a known clip gives 0 or
    // more and an unknown one -1.
    EXPECT_GE(p->FindAnim("Base"), 0);
    EXPECT_EQ(p->FindAnim("Wave"), -1);
    EXPECT_FLOAT_EQ(p->GetAnimLength(p->FindAnim("Go")), 2.0f);
    // Placed: the instance has its world place.
    float afPosition[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(p->GetWorldPosition(afPosition));
    // A clip the mesh lacks stays pending.
    p->SetAnimation("Wave", 1, 1.0f);
    Gui::Update();
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Wave");
    // Hidden, the instance goes.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(p->GetGraphics(), nullptr);
    // Hiding must destroy the instance, not merely stop drawing it, so the count is back where it
    // began.
    EXPECT_EQ(XMeshInstance::GetInitialisedCount(), m_uMeshes);
    // An unknown mesh fails once and is not tried again.
    auto* q = new MeshItemImpl();
    q->ModifyFlags(0, Gui::kBaseFlag_Visible);
    q->SetMeshName("NoSuchMesh");
    Gui::GetMainItem()->AddChild(q);
    Gui::Update();
    EXPECT_TRUE(q->AreAnyFlags(Gui::kMeshFlag_Failed));
    EXPECT_EQ(q->GetGraphics(), nullptr);
}
} // namespace mesh_engine_test
