// Front-end panels: the record and the panel's shape and size reaching its
// mesh and shader, and the cover-up pass following the fade number.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"

namespace
{
// A mesh with a fixed clip list; poses and shader writes are logged per
// mesh name.
struct PanelMesh : Gui::MeshGraphics
{
    // One log shared by all meshes, so a test compares the order of calls across the panel and its
    // cover-up as well as within one mesh. It is static because the factory builds the meshes and
    // the test has no instance at hand beforehand.
    static inline std::vector<std::string> s_Log;
    // A clip's position in its list is the number FindAnim returns and SetPose takes back, so
    // reordering a list renumbers its clips.
    static inline std::map<std::string, std::vector<std::string>> s_Clips;
    static inline std::set<std::string> s_Missing;
    // Counts constructions and never falls, which tells a rebuilt mesh from a kept one; s_Live
    // drops again in the destructor.
    static inline std::map<std::string, int> s_Made;
    static inline std::map<std::string, int> s_Live;
    static inline int32_t s_nShaderResult = Gui::kShaderValue_Set;

    explicit PanelMesh(std::string strName) : m_strName(std::move(strName))
    {
        ++s_Made[m_strName];
        ++s_Live[m_strName];
    }
    ~PanelMesh() override { --s_Live[m_strName]; }
    void SetOn(bool) override {}
    int32_t FindAnim(const char* pszName) override
    {
        // A mesh name without an entry gets an empty list here, so every lookup on it ends in -1.
        const std::vector<std::string>& clips = s_Clips[m_strName];
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i] == pszName)
                return int32_t(i);
        return -1;
    }
    bool PlayAnim(const char* pszName, uint8_t, float, int32_t* pnHandle) override
    {
        // Logs the request without looking at s_Clips, so even a clip the mesh lacks would appear
        // as played.
        s_Log.push_back(m_strName + " play " + pszName);
        *pnHandle = 1;
        return true;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t nClip, float fTime, float fWeight) override
    {
        // The time is logged in hundredths, rounded, and the weight cut to a whole number: 0.25 at
        // weight 1 reads "25 1". nClip indexes the list directly, so it has to be a number
        // FindAnim found, not -1.
        s_Log.push_back(m_strName + " pose " + s_Clips[m_strName][size_t(nClip)] + " " +
                        std::to_string(int(fTime * 100 + 0.5f)) + " " + std::to_string(int(fWeight)));
    }
    bool IsFinished(int32_t) override { return false; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    // Keeps only the last placement; a draw order of -1 means the mesh was never placed.
    void Place(int32_t nDrawOrder, const XMatrix43f& matrix) override
    {
        m_nDrawOrder = nDrawOrder;
        m_Matrix = matrix;
    }
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pf, uint32_t n) override
    {
        std::string line = m_strName + " " + pszShader + " " + pszParam;
        // Four characters of the six-decimal text are kept, which cuts rather than rounds: 0.5
        // becomes "0.50", and 0.999 would become "0.99".
        for (uint32_t i = 0; i < n; ++i)
            line += " " + std::to_string(pf[i]).substr(0, 4);
        s_Log.push_back(line);
        return s_nShaderResult;
    }
    std::string m_strName;
    int32_t m_nDrawOrder = -1;
    XMatrix43f m_Matrix = {};
};

struct AnimMeshTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        // These statics outlive a test, so each test starts by resetting them; s_Clips is assigned
        // whole because a test may replace an entry.
        PanelMesh::s_Log.clear();
        PanelMesh::s_Made.clear();
        PanelMesh::s_Live.clear();
        PanelMesh::s_Missing.clear();
        PanelMesh::s_nShaderResult = Gui::kShaderValue_Set;
        PanelMesh::s_Clips = {{"Panel", {"Base", "Open", "Bend", "Go"}}, {"FEPanelCoverup", {"Open", "Bend"}}};
        Gui::SetMeshGraphicsFactory([](const char* pszMesh) -> Gui::MeshGraphics* {
            // A name in s_Missing yields null before any constructor runs, so a refused mesh
            // counts in neither s_Made nor s_Live.
            return PanelMesh::s_Missing.count(pszMesh) ? nullptr : new PanelMesh(pszMesh);
        });
        CoreFixture::SetUp();
        ASSERT_TRUE(FeAnimMeshImpl::Register());
    }
    void TearDown() override
    {
        // The base fixture goes down first, so that the live counts below are read after the items
        // have let go of their meshes. A count above 0 names a mesh that leaked.
        CoreFixture::TearDown();
        Gui::SetMeshGraphicsFactory(nullptr);
        for (const auto& [strName, nLive] : PanelMesh::s_Live)
            EXPECT_EQ(nLive, 0) << strName;
    }
    // A panel of the size from the layout file, shown in the main item.
    FeAnimMeshImpl* Load(Gui::Vector2 size, const char* pszClip1 = "Open", const char* pszClip2 = "Bend")
    {
        Gui::LayoutItem item = Gui::MakeLayoutItem("FeAnimMeshImpl", "Panel1", 0x3, size);
        Gui::MeshItemRecord mesh;
        mesh.meshName = "Panel";
        // Both records go into the same item.extra, the mesh's before the panel's, and the item
        // has to read them back in that order.
        mesh.Write(item.extra);
        AnimMeshRecord panel;
        panel.panelClip1 = pszClip1;
        panel.panelClip2 = pszClip2;
        panel.fPanelTime1 = 0.25f;
        panel.fPanelTime2 = 0.5f;
        panel.Write(item.extra);
        EXPECT_TRUE(GuiTest::LoadLayout({{"Panel1", item}}));
        Gui::BaseItem made;
        Gui::BaseItem::Create(made, Gui::Hash::Of("Panel1"));
        auto* p = static_cast<FeAnimMeshImpl*>(made.Get());
        // Yields null if nothing was created or the item is of another type, so callers assert on
        // the result before using it.
        if (!p || !p->IsKindOf(FeAnimMeshImpl::g_TypeId))
            return nullptr;
        Gui::GetMainItem()->AddChild(p);
        return p;
    }
    // Null while the panel has no cover-up. The cast holds because the fixture's factory makes
    // nothing but PanelMesh.
    static PanelMesh* Coverup(FeAnimMeshImpl* p) { return static_cast<PanelMesh*>(p->GetCoverup()); }
};
} // namespace

TEST_F(AnimMeshTest, TheRecordShapesThePanelAndSizesItsShader)
{
    // Width and height differ so that swapped axes would show: 256 / 512 gives 0.50 and 128 / 512
    // gives 0.25 in the shader line.
    FeAnimMeshImpl* p = Load({256.0f, 128.0f});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(Gui::MeshItemImpl::g_TypeId));
    EXPECT_STREQ(p->GetPanel().panelClip2.Get(), "Bend");
    Gui::Update();
    // Both clips posed at their times, the blueprint scaled by size / 512,
    // "Base" posed with weight 0 and "Go" named but not started.
    EXPECT_EQ(PanelMesh::s_Log, (std::vector<std::string>{"Panel pose Open 25 1", "Panel pose Bend 50 1",
                                                          "Panel FE_Panel BlueprintscaleColor 0.50 0.25 1.00 1.00",
                                                          "Panel pose Base 0 0"}));
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Go");
    EXPECT_FALSE(p->HasAnimationFinished());
    // Unscaled by the item: the mode's own scale only.
    auto* pMesh = static_cast<PanelMesh*>(p->GetGraphics());
    ASSERT_NE(pMesh, nullptr);
    EXPECT_FLOAT_EQ(pMesh->m_Matrix.m11, 0.5f);
    EXPECT_FLOAT_EQ(pMesh->m_Matrix.m33, 1.0f);
    // A layout again builds nothing new; hiding frees the panel.
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(PanelMesh::s_Made["Panel"], 1);
    // The first argument holds the flags to clear and the second those to set, so this hides the
    // panel. Its mesh is gone after the next Update.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(p->GetGraphics(), nullptr);
}

TEST_F(AnimMeshTest, TheCoverUpFollowsTheFade)
{
    FeAnimMeshImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    Gui::Update();
    // Drops the panel's own lines, leaving the log to the cover-up pass alone.
    PanelMesh::s_Log.clear();
    const Gui::Transform& world = Gui::Transform::Identity();
    // At fade 0: nothing drawn, no number used.
    EXPECT_EQ(p->LayoutCoverup(7, world), 7);
    EXPECT_EQ(PanelMesh::s_Made["FEPanelCoverup"], 0);

    p->SetFade(0.5f);
    EXPECT_TRUE(p->AreAnyFlags(kAnimMeshFlag_FadeChanged));
    // The pass takes the next free draw order and returns the one after those it used: the
    // cover-up is placed at 7 and 8 comes back.
    EXPECT_EQ(p->LayoutCoverup(7, world), 8);
    ASSERT_NE(Coverup(p), nullptr);
    EXPECT_EQ(Coverup(p)->m_nDrawOrder, 7);
    EXPECT_FALSE(p->AreAnyFlags(kAnimMeshFlag_FadeChanged));
    // Posed later than the panel; the fade written once.
    EXPECT_EQ(PanelMesh::s_Log,
              (std::vector<std::string>{"FEPanelCoverup pose Open 32 1", "FEPanelCoverup pose Bend 65 1",
                                        "FEPanelCoverup FE_Flat_PanelGlow FadeNum 0.50"}));
    // With the fade mark cleared by the pass before, this one still uses a draw order but neither
    // poses nor writes the shader, and the log stays at three lines.
    EXPECT_EQ(p->LayoutCoverup(7, world), 8);
    EXPECT_EQ(PanelMesh::s_Log.size(), 3u);
    // A change within the tolerance is stored unmarked.
    p->SetFade(0.500005f);
    EXPECT_FALSE(p->AreAnyFlags(kAnimMeshFlag_FadeChanged));
    EXPECT_FLOAT_EQ(p->GetFade(), 0.500005f);
    p->LayoutCoverup(7, world);
    EXPECT_EQ(PanelMesh::s_Log.size(), 3u);

    // Faded out, the cover-up goes; fading in makes a new one.
    p->SetFade(0.0f);
    EXPECT_EQ(p->LayoutCoverup(7, world), 7);
    EXPECT_EQ(Coverup(p), nullptr);
    p->SetFade(1.0f);
    EXPECT_EQ(p->LayoutCoverup(7, world), 8);
    EXPECT_EQ(PanelMesh::s_Made["FEPanelCoverup"], 2);
    // Hidden: the cover-up pass draws nothing and the panel pass frees both.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    EXPECT_EQ(p->LayoutCoverup(7, world), 7);
    EXPECT_EQ(Coverup(p), nullptr);
    // Showing the panel again needs no new SetFade: the fade is still 1, so the next pass makes a
    // cover-up again.
    p->ModifyFlags(0, Gui::kBaseFlag_Visible);
    p->LayoutCoverup(7, world);
    // An Update while visible leaves the cover-up in place, so its loss after the next one comes
    // from hiding.
    Gui::Update();
    EXPECT_NE(Coverup(p), nullptr);
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(Coverup(p), nullptr);
}

TEST_F(AnimMeshTest, ACoverUpWithoutTheFirstClipAndAFailedOne)
{
    // The cover-up lacks "Open": "Bend" is still posed at its time + 0.15.
    PanelMesh::s_Clips["FEPanelCoverup"] = {"Bend"};
    FeAnimMeshImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    p->SetFade(0.25f);
    // Cleared just before the pass so that front() is the cover-up's first line.
    PanelMesh::s_Log.clear();
    p->LayoutCoverup(0, Gui::Transform::Identity());
    EXPECT_EQ(PanelMesh::s_Log.front(), "FEPanelCoverup pose Bend 65 1");

    // A cover-up that cannot be made is not tried again; the panel draws.
    PanelMesh::s_Missing.insert("FEPanelCoverup");
    // The existing cover-up has to go first: the pass at fade 0 frees it, and only then does the
    // pass at 0.75 have to ask the factory, which now refuses.
    p->SetFade(0.0f);
    p->LayoutCoverup(0, Gui::Transform::Identity());
    p->SetFade(0.75f);
    // Each pass returns the 4 it was given, since a cover-up that was not made uses no draw order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->LayoutCoverup(4, Gui::Transform::Identity()), 4);
    EXPECT_TRUE(p->HasCoverupFailed());
    // Still 1 from the cover-up built before the name was refused.
    EXPECT_EQ(PanelMesh::s_Made["FEPanelCoverup"], 1);
    Gui::Update();
    EXPECT_NE(p->GetGraphics(), nullptr);
}

TEST_F(AnimMeshTest, BuiltWithoutARecordItIsReportedAndPosesNothing)
{
    std::vector<std::string> reports;
    // The observers below are lambdas without captures and can't reach the local vector, but they
    // can use a static pointer to it. The old observer must be back in place before the vector
    // goes out of scope.
    static std::vector<std::string>* s_pReports = nullptr;
    s_pReports = &reports;
    QorAssertObserver pfnOld =
        QorSetAssertObserver([](const char*, const char* pszExpression) { s_pReports->push_back(pszExpression); });
    auto* p = new FeAnimMeshImpl();
    QorSetAssertObserver(pfnOld);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"false && \"do you really want to create this kind of object on the fly?\""}));
    // No layout supplies flags or a mesh name here, so both are set by hand before the panel joins
    // the main item.
    p->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
    p->SetMeshName(Gui::Text("Panel"));
    Gui::GetMainItem()->AddChild(p);
    Gui::Update();
    // Without a record the size is zero, hence the 0.00 scales (0 / 512), and there are no panel
    // clips to pose; "Base" comes from the mesh's own list and is posed regardless.
    EXPECT_EQ(PanelMesh::s_Log, (std::vector<std::string>{"Panel FE_Panel BlueprintscaleColor 0.00 0.00 1.00 1.00",
                                                          "Panel pose Base 0 0"}));
    // A panel shader of the name that is no pixel shader is reported; a
    // missing one is not.
    PanelMesh::s_nShaderResult = Gui::kShaderValue_NoShader;
    // Setting the name again, even to the same text, makes the next Update write the shader value
    // anew, which is what brings the changed s_nShaderResult into play.
    p->SetMeshName(Gui::Text("Panel"));
    s_pReports->clear();
    pfnOld = QorSetAssertObserver([](const char*, const char* pszExpression) { s_pReports->push_back(pszExpression); });
    Gui::Update();
    EXPECT_TRUE(reports.empty());
    PanelMesh::s_nShaderResult = Gui::kShaderValue_NotPixelShader;
    p->SetMeshName(Gui::Text("Panel"));
    Gui::Update();
    QorSetAssertObserver(pfnOld);
    // The observer stayed on through both updates, so the single entry belongs to the second
    // result alone.
    EXPECT_EQ(reports, std::vector<std::string>{"pShader"});
}
