// Front-end grubs: the class model wearing its attachments, loads and
// releases of attachment resources kept equal, the class offsets, damage
// shown during a turn, sizing, moods, the record and the handle, and the
// detail switches showing their first level.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "xapp/TaskManager.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Callback.h"
#include "xs/XS_Main.h"

namespace
{
std::vector<std::string> g_Log;
std::vector<std::string> g_Reports;

// A model whose clips are "Base", "Normal", the content moods with their
// mouth clips, and "Jig"; it logs what is done to it.
struct GrubMesh : Gui::MeshGraphics
{
    static inline int s_nLive = 0;
    static inline XContainer* s_pScene = nullptr; // walked by the callbacks
    explicit GrubMesh(std::string strName) : m_strName(std::move(strName)) { ++s_nLive; }
    ~GrubMesh() override
    {
        --s_nLive;
        g_Log.push_back("free " + m_strName);
    }
    void SetOn(bool) override {}
    int32_t FindAnim(const char* pszName) override
    {
        static const std::vector<std::string> clips = {"Base", "Normal", "Happy",  "HappyMouth",
                                                       "Daft", "Jig",    "Ill",    "Wounded"};
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i] == pszName)
                return int32_t(i);
        return -1;
    }
    bool PlayAnim(const char* pszName, uint8_t uMode, float, int32_t* pnHandle) override
    {
        *pnHandle = FindAnim(pszName) < 0 ? -1 : 10 + FindAnim(pszName);
        if (*pnHandle != -1)
            g_Log.push_back(m_strName + " play " + pszName + " " + std::to_string(uMode));
        return *pnHandle != -1;
    }
    void StopAnims(int32_t nHandle) override { g_Log.push_back(m_strName + " stop " + std::to_string(nHandle)); }
    void SetPose(int32_t nClip, float, float) override { g_Log.push_back(m_strName + " pose " + std::to_string(nClip)); }
    bool IsFinished(int32_t) override { return m_bFinished; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t nDrawOrder, const XMatrix43f& matrix) override
    {
        m_nDrawOrder = nDrawOrder;
        m_Matrix = matrix;
    }
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pf, uint32_t) override
    {
        g_Log.push_back(m_strName + " " + pszShader + " " + pszParam + " " + std::to_string(int(pf[0])));
        return Gui::kShaderValue_Set;
    }
    void ApplyCallback(XCallbackAction& action) override
    {
        g_Log.push_back(m_strName + " callbacks");
        if (s_pScene)
            action.Apply(s_pScene);
    }
    bool AttachChild(Gui::MeshGraphics* pChild, const char* pszLocator) override
    {
        g_Log.push_back(static_cast<GrubMesh*>(pChild)->m_strName + " at " + pszLocator);
        return true;
    }
    bool ShareLights(Gui::MeshGraphics* pOther) override
    {
        g_Log.push_back(m_strName + " lights of " + static_cast<GrubMesh*>(pOther)->m_strName);
        return true;
    }
    std::string m_strName;
    int32_t m_nDrawOrder = -1;
    XMatrix43f m_Matrix = {};
    bool m_bFinished = false;
};

// Classes "Soldier" (short "Sol"), "Scout", "Scientist", "Heavy", "Robot";
// attachments "Hat" (head), "Specs" (eyes), "Pipe" (mouth); "Bare" has no
// mesh, "Ghost" no resource file.
struct FakeServices : FeGrubServices
{
    bool FindClass(const char* pszClass, ClassInfo* pOut) override
    {
        static const std::set<std::string> known = {"Soldier", "Scout", "Scientist", "Heavy", "Robot"};
        if (!known.count(pszClass))
            return false;
        pOut->meshResource = (std::string("Grub") + pszClass).c_str();
        pOut->shortName = std::string(pszClass).substr(0, 3).c_str();
        return true;
    }
    bool FindAttachment(const char* pszName, const char*, AttachmentInfo* pOut) override
    {
        const std::string name = pszName;
        if (name == "Bare")
            return pOut->resourceFile = "bare.bin", true;
        if (name == "Ghost")
            return pOut->meshBase = "Ghost", pOut->locator = "Head", true;
        if (name != "Hat" && name != "Specs" && name != "Pipe" && name != "Vital01")
            return false;
        pOut->meshBase = pszName;
        pOut->resourceFile = ("att/" + name + ".bin").c_str();
        pOut->locator = name == "Specs" ? "Eyes" : name == "Pipe" ? "Mouth" : "Head";
        return true;
    }
    HRESULT LoadResource(const char* pszFile, const char* pszName) override
    {
        ++m_Loaded[pszName];
        g_Log.push_back(std::string("load ") + pszFile + " as " + pszName);
        return S_OK;
    }
    HRESULT ReleaseResource(const char* pszName) override
    {
        --m_Loaded[pszName];
        g_Log.push_back(std::string("release ") + pszName);
        return S_OK;
    }
    bool FindVictoryAnim(const char* pszDance, Gui::Text* pOut) override
    {
        if (!pszDance || std::string(pszDance) != "Reel")
            return false;
        *pOut = "Jig";
        return true;
    }
    bool IsTurnRunning() override { return m_bTurn; }
    bool FindMatchGrub(int32_t nGrub, MatchGrub* pOut) override
    {
        if (nGrub != 3)
            return false;
        pOut->className = "Heavy";
        pOut->attachments[0] = "Hat";
        pOut->bVital = true;
        pOut->fHealth = 40.0f;
        pOut->bPoisoned = true;
        pOut->victoryDance = "Reel";
        return true;
    }
    // The queued draws first, then "Happy" (3) among the content moods.
    uint32_t Random(uint32_t uCount) override
    {
        uint32_t u = 3;
        if (!m_Draws.empty())
        {
            u = m_Draws.front();
            m_Draws.erase(m_Draws.begin());
        }
        return u % uCount;
    }
    std::vector<uint32_t> m_Draws;
    int Balance() const
    {
        int n = 0;
        for (const auto& [name, count] : m_Loaded)
            n += count;
        return n;
    }
    std::map<std::string, int> m_Loaded;
    bool m_bTurn = false;
};

struct GrubItemTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_Log.clear();
        g_Reports.clear();
        GrubMesh::s_nLive = 0;
        m_Missing.clear();
        s_pMissing = &m_Missing;
        Gui::SetMeshGraphicsFactory([](const char* pszMesh) -> Gui::MeshGraphics* {
            return s_pMissing->count(pszMesh) ? nullptr : new GrubMesh(pszMesh);
        });
        FeSetGrubServices(&m_Services);
        m_pfnOldObserver =
            QorSetAssertObserver([](const char*, const char* pszExpression) { g_Reports.push_back(pszExpression); });
        CoreFixture::SetUp();
        ASSERT_TRUE(FeGrubItemImpl::Register());
    }
    void TearDown() override
    {
        m_Grub = nullptr;
        CoreFixture::TearDown();
        QorSetAssertObserver(m_pfnOldObserver);
        FeSetGrubServices(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
        EXPECT_EQ(GrubMesh::s_nLive, 0);
        EXPECT_EQ(m_Services.Balance(), 0);
    }
    // A grub item from the layout file, its model 50 wide, in the main item.
    FeGrubItemImpl* Load(Gui::Vector2 size, float fTurn = 0.0f)
    {
        Gui::LayoutItem item = Gui::MakeLayoutItem("FeGrubItemImpl", "Grub1", 0x3, size);
        GrubItemRecord record;
        record.fModelWidth = 50.0f;
        record.fModelHeight = 80.0f;
        record.recordName = "Player1";
        record.fTurnAngle = fTurn;
        record.Write(item.extra);
        EXPECT_TRUE(GuiTest::LoadLayout({{"Grub1", item}}));
        FeGrubItem::Create(m_Grub, Gui::Hash::Of("Grub1"));
        if (!m_Grub.Get())
            return nullptr;
        Gui::GetMainItem()->AddChild(m_Grub.Get());
        return m_Grub.Get();
    }
    static GrubMesh* Model(FeGrubItemImpl* p) { return static_cast<GrubMesh*>(p->GetModel()); }
    static inline std::set<std::string>* s_pMissing = nullptr;
    std::set<std::string> m_Missing;
    FakeServices m_Services;
    FeGrubItem m_Grub;
    QorAssertObserver m_pfnOldObserver = nullptr;
};
} // namespace

TEST_F(GrubItemTest, TheModelWearsItsAttachmentsAndLoadsStayBalanced)
{
    FeGrubItemImpl* p = Load({200.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetRecordName().Get(), "Player1");
    p->SetGrub("Soldier", "Hat", "", "Pipe", "");
    p->SetMood(FeGrubItemImpl::kMood_Content);
    Gui::Update();
    ASSERT_NE(Model(p), nullptr);
    // Loaded and made by base name + short name, fixed at their locators,
    // lit by the model; the callbacks walk each attachment, then the model;
    // "Base" posed, then the mood's clip and its mouth clip.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"load att/Hat.bin as Hat", "HatSol callbacks", "HatSol at Head",
                                               "HatSol lights of GrubSoldier", "load att/Pipe.bin as Pipe",
                                               "PipeSol callbacks", "PipeSol at Mouth",
                                               "PipeSol lights of GrubSoldier", "GrubSoldier callbacks",
                                               "GrubSoldier pose 0", "GrubSoldier pose 0", "GrubSoldier play Happy 1",
                                               "GrubSoldier play HappyMouth 1"}));
    // The empty eyes slot takes no draw-order number; scaled by
    // 100 (shorter side) / 50 and the mode's 0.5.
    EXPECT_EQ(Model(p)->m_nDrawOrder, 0);
    EXPECT_EQ(static_cast<GrubMesh*>(p->GetAttachmentModel(0))->m_nDrawOrder, 1);
    EXPECT_EQ(p->GetAttachmentModel(1), nullptr);
    EXPECT_EQ(static_cast<GrubMesh*>(p->GetAttachmentModel(2))->m_nDrawOrder, 2);
    EXPECT_FLOAT_EQ(Model(p)->m_Matrix.m11, 1.0f);
    EXPECT_FLOAT_EQ(Model(p)->m_Matrix.m22, 1.0f);
    EXPECT_EQ(m_Services.Balance(), 2);
    EXPECT_STREQ(p->GetCurrentAnim().Get(), "Happy");

    // Hidden: resources released, the mood forgotten; shown: all again.
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(m_Services.Balance(), 0);
    EXPECT_EQ(GrubMesh::s_nLive, 0);
    EXPECT_TRUE(p->GetCurrentAnim().IsEmpty());
    EXPECT_TRUE(p->GetLoadedAttachment(0).IsEmpty());
    g_Log.clear();
    p->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::Update();
    EXPECT_EQ(m_Services.Balance(), 2);
    EXPECT_EQ(g_Log.back(), "GrubSoldier play HappyMouth 1");
    // A new grub rebuilds: the old attachments go first.
    p->SetGrub("Soldier", "", "Specs", "", "");
    Gui::Update();
    EXPECT_EQ(m_Services.m_Loaded["Hat"], 0);
    EXPECT_EQ(m_Services.m_Loaded["Specs"], 1);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(GrubItemTest, AnAttachmentThatCannotBeMadeLeavesItsSlotEmpty)
{
    m_Missing.insert("HatSol");
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    // An unknown or mesh-less attachment is skipped silently; one without a
    // resource file loads nothing but is worn when its mesh is there.
    p->SetGrub("Soldier", "Hat", "Bare", "Ghost", "");
    Gui::Update();
    EXPECT_EQ(g_Reports, std::vector<std::string>{"XSUCCEEDED(hRes)"});
    EXPECT_EQ(p->GetAttachmentModel(0), nullptr);
    EXPECT_EQ(p->GetAttachmentModel(1), nullptr);
    ASSERT_NE(p->GetAttachmentModel(2), nullptr);
    EXPECT_EQ(static_cast<GrubMesh*>(p->GetAttachmentModel(2))->m_nDrawOrder, 1);
    EXPECT_TRUE(p->GetLoadedAttachment(2).IsEmpty());
    // Nothing more is done with the missing hat.
    for (const std::string& line : g_Log)
        EXPECT_TRUE(line.rfind("HatSol", 0) == std::string::npos && line.find("of HatSol") == std::string::npos)
            << line;
    // The slot's resource was loaded and is released exactly once.
    EXPECT_EQ(m_Services.m_Loaded["Hat"], 1);
    EXPECT_STREQ(p->GetLoadedAttachment(0).Get(), "Hat");
    EXPECT_EQ(Model(p)->m_nDrawOrder, 0);
    p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    Gui::Update();
    EXPECT_EQ(m_Services.m_Loaded["Hat"], 0);
    Gui::Update();
    EXPECT_EQ(m_Services.m_Loaded["Hat"], 0);
}

TEST_F(GrubItemTest, ClassOffsetsAndFailedBuilds)
{
    struct Row
    {
        const char* pszClass;
        bool bNoOffset;
        float fOffset;
    };
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    // Without the offset first: the model's height in the layer there.
    float fBase = 0.0f;
    for (const Row& row : {Row{"Scout", true, 0.0f}, Row{"Soldier", false, -16.0f}, Row{"Scientist", false, -16.0f},
                           Row{"Scout", false, -23.0f}, Row{"Heavy", false, -2.0f}, Row{"Robot", false, -2.0f}})
    {
        p->SetGrub(row.pszClass, "", "", "", "");
        p->SetNoClassOffset(row.bNoOffset);
        Gui::Update();
        EXPECT_FLOAT_EQ(p->GetYOffset(), row.fOffset) << row.pszClass;
        ASSERT_NE(Model(p), nullptr);
        if (row.bNoOffset)
            fBase = Model(p)->m_Matrix.m42;
        // In the layer at the mode's scale 0.5, not scaled with the model.
        EXPECT_FLOAT_EQ(Model(p)->m_Matrix.m42 - fBase, 0.5f * row.fOffset) << row.pszClass;
    }
    // No class, or a class model that cannot be made: nothing drawn and no
    // new attempt until the next change.
    m_Missing.insert("GrubHeavy");
    p->SetGrub("Heavy", "Hat", "", "", "");
    Gui::Update();
    Gui::InvalidateLayout();
    Gui::Update();
    EXPECT_EQ(p->GetModel(), nullptr);
    EXPECT_TRUE(p->AreAnyFlags(Gui::kMeshFlag_Failed));
    EXPECT_EQ(m_Services.Balance(), 0);
    p->SetGrub("", "", "", "", "");
    Gui::Update();
    EXPECT_EQ(p->GetModel(), nullptr);
}

TEST_F(GrubItemTest, DamageShowsOnlyDuringATurn)
{
    struct Row
    {
        bool bTurn;
        float fHealth;
        bool bPoisoned;
        std::vector<std::string> shaders;
    };
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    p->SetGrub("Scout", "", "", "", "");
    for (const Row& row : {Row{true, 40.0f, true, {"q 6", "DamageNum 6", "PoisonNum 1"}},
                           Row{true, 150.0f, false, {"q 0", "DamageNum 0", "PoisonNum 0"}},
                           Row{false, 40.0f, true, {}}})
    {
        m_Services.m_bTurn = row.bTurn;
        p->SetHealth(row.fHealth, row.bPoisoned);
        g_Log.clear();
        Gui::Update();
        std::vector<std::string> shaders;
        for (const std::string& line : g_Log)
            if (line.find("Shader") != std::string::npos)
                shaders.push_back(line.substr(line.find(' ', line.find("Shader")) + 1));
        EXPECT_EQ(shaders, row.shaders);
    }
}

TEST_F(GrubItemTest, MoodsAndTheMatchGrub)
{
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    // Through the handle: an unknown dance falls back to "Victory1", which
    // the model lacks: "Normal" plays.
    m_Grub.SetGrub("Scout", "", "", "", "Polka");
    Gui::Update();
    m_Grub.SetMood(FeGrubItemImpl::kMood_Victory);
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Victory1");
    g_Log.clear();
    Gui::Update();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"GrubScout pose 0", "GrubScout play Normal 1"}));
    EXPECT_FALSE(m_Grub.HasAnimationFinished());
    Model(p)->m_bFinished = true;
    EXPECT_TRUE(m_Grub.HasAnimationFinished());
    // The same mood again picks another clip than the one playing.
    m_Grub.SetMood(FeGrubItemImpl::kMood_Content);
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Happy");
    EXPECT_FALSE(m_Grub.HasAnimationFinished());
    Gui::Update();
    m_Services.m_Draws = {3, 4};
    m_Grub.SetMood(FeGrubItemImpl::kMood_Content);
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Normal");

    // A match grub: the vital mark on its head, its dance, its damage.
    m_Services.m_bTurn = true;
    m_Grub.SetGrubByIndex(-1, 2, false);
    m_Grub.SetGrubByIndex(3, 2, true);
    g_Log.clear();
    Gui::Update();
    EXPECT_EQ(m_Services.m_Loaded["Vital01"], 1);
    EXPECT_FLOAT_EQ(p->GetYOffset(), 0.0f);
    EXPECT_NE(std::find(g_Log.begin(), g_Log.end(), "GrubHeavy GrubShader PoisonNum 1"), g_Log.end());
    m_Grub.SetMood(FeGrubItemImpl::kMood_Victory);
    EXPECT_STREQ(p->GetPendingAnim().Get(), "Jig");
    m_Grub.SetGrubByIndex(3, 7, false);
    EXPECT_EQ(g_Reports, std::vector<std::string>{"false && \"unhandled damage state\""});
    FeGrubItem none;
    none.SetMood(1);
    none.SetGrub("Scout", "", "", "", "");
}

// The idle moods draw from the graphical stream: a content mood never
// repeats the clip playing and gives each other clip its fair share, the
// hurt mood alternates, the still mood stops what plays, and celebrating
// without a dance is being content.
TEST_F(GrubItemTest, IdleMoodsDrawFairlyAlternateAndStop)
{
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    p->SetGrub("Scout", "", "", "", "");
    Gui::Update();
    struct RealDraws : FakeServices
    {
        uint32_t Random(uint32_t uCount) override { return FeGrubServices::Random(uCount); }
    } real;
    FeSetGrubServices(&real);
    QorSeedGraphicRand(0x5EED1234u);
    p->SetAnimation("Happy", 1, 1.0f);
    Gui::Update();
    ASSERT_STREQ(p->GetCurrentAnim().Get(), "Happy");
    std::map<std::string, int> counts;
    for (int i = 0; i < 7000; ++i)
    {
        p->SetMood(FeGrubItemImpl::kMood_Content);
        ++counts[p->GetPendingAnim().Get()];
    }
    EXPECT_EQ(counts.count("Happy"), 0u);
    EXPECT_EQ(counts.size(), 7u);
    for (const auto& [name, n] : counts)
    {
        EXPECT_GE(n, 880) << name;
        EXPECT_LE(n, 1120) << name;
    }
    std::string last;
    for (int i = 0; i < 6; ++i)
    {
        p->SetMood(FeGrubItemImpl::kMood_Hurt);
        Gui::Update();
        const std::string now = p->GetCurrentAnim().Get();
        EXPECT_TRUE(now == "Ill" || now == "Wounded") << now;
        EXPECT_NE(now, last);
        last = now;
    }
    g_Log.clear();
    p->SetMood(FeGrubItemImpl::kMood_Still);
    EXPECT_TRUE(p->GetCurrentAnim().IsEmpty());
    EXPECT_EQ(g_Log.front().substr(0, 15), "GrubScout stop ");
    EXPECT_EQ(g_Log.back(), "GrubScout pose 0");
    p->SetMood(FeGrubItemImpl::kMood_Victory);
    EXPECT_EQ(p->GetMood(), FeGrubItemImpl::kMood_Content);
    FeSetGrubServices(&m_Services);
}

TEST_F(GrubItemTest, DetailSwitchesShowTheirFirstLevel)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    XGroup* pRoot = QorCreateHeld<XGroup>();
    XDetailSwitch* pSwitch = QorCreateHeld<XDetailSwitch>();
    float* pRanges = QorMFGetWritableData<float>(pSwitch, &XDetailSwitch::m_Range, nullptr, 3);
    pRanges[0] = 10.0f, pRanges[1] = 20.0f, pRanges[2] = 30.0f;
    pRoot->SetCore(pSwitch);
    pSwitch->Release();
    GrubMesh::s_pScene = pRoot;
    FeGrubItemImpl* p = Load({100.0f, 100.0f});
    ASSERT_NE(p, nullptr);
    p->SetGrub("Scout", "", "", "", "");
    Gui::Update();
    GrubMesh::s_pScene = nullptr;
    uint32_t nRanges = 0;
    const float* pAfter = QorMFGetData<float>(pSwitch, &XDetailSwitch::m_Range, &nRanges);
    ASSERT_EQ(nRanges, 1u);
    EXPECT_FLOAT_EQ(pAfter[0], 1e38f);
    pRoot->Release();
}
