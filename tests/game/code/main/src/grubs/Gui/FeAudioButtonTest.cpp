// Volume bars: the level shown by the segments (clamped, repeated, right
// after construction, with a segment missing from the layout), the
// highlight lifting the content into the overlay, and arrow hover per user.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "support/AssertCatcher.h"

namespace
{
// Each mesh item's last placement, by the item's mesh name and draw order.
std::map<int32_t, XMatrix43f> g_Placed;
std::vector<std::string> g_AudioSounds;

struct BarMesh : Gui::MeshGraphics
{
    void SetOn(bool) override {}
    int32_t FindAnim(const char*) override { return -1; }
    bool PlayAnim(const char*, uint8_t, float, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        return false;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return true; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t nDrawOrder, const XMatrix43f& matrix) override { g_Placed[nDrawOrder] = matrix; }
    bool GetWorldPosition(float*) override { return false; }
};

Gui::LayoutItem BarMeshChild(const char* pszName, const char* pszMesh, uint32_t uFlags)
{
    Gui::LayoutItem mesh = Gui::MakeLayoutItem("MeshItemImpl", pszName, uFlags, {10.0f, 10.0f});
    Gui::MeshItemRecord record;
    record.meshName = pszMesh;
    record.Write(mesh.extra);
    return mesh;
}

// The body, the segments the layout shows up to nShown (segment nMissing
// left out), then the two arrows.
Gui::LayoutItem Bar(const char* pszBody, int nShown, int nMissing = -1)
{
    Gui::LayoutItem bar = Gui::MakeLayoutItem("FeAudioButton", "Bar", 0x7, {200.0f, 20.0f});
    bar.children.push_back(BarMeshChild("BoxVolumeButton", pszBody, 0x1));
    for (int n = 0; n < 10; ++n)
        if (n != nMissing)
            bar.children.push_back(BarMeshChild(("BoxMusicSegment" + std::to_string(n)).c_str(), "FEAudioSegment",
                                                n < nShown ? 0x1 : 0x0));
    bar.children.push_back(BarMeshChild("BoxArrowLeft", "FEArrowLeft", 0x1));
    bar.children.push_back(BarMeshChild("BoxArrowRight", "FEArrowRight", 0x1));
    for (size_t i = 0; i < bar.children.size(); ++i)
    {
        bar.positions.push_back({0.0f, 0.0f});
        bar.rotations.push_back(0.0f);
    }
    return bar;
}

struct AudioButtonTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_Placed.clear();
        g_AudioSounds.clear();
        Gui::SetMeshGraphicsFactory([](const char*) -> Gui::MeshGraphics* { return new BarMesh; });
        FeSetMeshBoxSource(&FeTest::Box);
        FeSetSoundHook([](const char* pszEvent) { g_AudioSounds.push_back(pszEvent); });
        CoreFixture::SetUp();
        ASSERT_TRUE(FeAudioButton::Register());
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        FeSetSoundHook(nullptr);
        FeSetMeshBoxSource(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
    }
    FeAudioButton* Make(const Gui::LayoutItem& bar)
    {
        EXPECT_TRUE(GuiTest::LoadLayout({{"Bar", bar}}));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Bar"));
        auto* p = Gui::Cast<FeAudioButton>(item.Get());
        if (p)
            Gui::GetMainItem()->AddChild(p);
        return p;
    }
    // Which segments show, as a string of 0 and 1 ("-" for a missing one).
    static std::string Segments(FeAudioButton* p)
    {
        std::string out;
        for (int n = 0; n < 10; ++n)
        {
            const Gui::BaseItemImpl* pSegment = p->FindChild(Gui::Hash(("BoxMusicSegment" + std::to_string(n)).c_str()));
            out += !pSegment ? '-' : pSegment->AreAnyFlags(Gui::kBaseFlag_Visible) ? '1' : '0';
        }
        return out;
    }
};
} // namespace

TEST_F(AudioButtonTest, TheLevelShowsItsSegments)
{
    FeAudioButton* p = Make(Bar("FEAudioBar01", 4));
    ASSERT_NE(p, nullptr);
    // Right after construction the level is 10 and the layout's segments stay.
    p->SetVolume(10);
    EXPECT_EQ(Segments(p), "1111000000");
    p->SetVolume(0);
    EXPECT_EQ(Segments(p), "0000000000");
    // The same level again changes nothing.
    p->FindChild(Gui::Hash("BoxMusicSegment5"))->ModifyFlags(0, Gui::kBaseFlag_Visible);
    p->SetVolume(0);
    EXPECT_EQ(Segments(p), "0000010000");
    p->SetVolume(3);
    EXPECT_EQ(Segments(p), "1110000000");
    p->SetVolume(14);
    EXPECT_EQ(Segments(p), "1111111111");
    EXPECT_EQ(p->GetVolume(), 10u);
}

TEST_F(AudioButtonTest, ALayoutWithoutASegmentShowsTheOthers)
{
    FeAudioButton* p = Make(Bar("FEAudioBar02", 10, 7));
    ASSERT_NE(p, nullptr);
    p->SetVolume(9);
    EXPECT_EQ(Segments(p), "1111111-10");
    Gui::Update();
    // The looks: the bar's own and the red one, measured from their boxes.
    EXPECT_STREQ(p->GetLookRecord(0).body.Get(), "FEAudioBar02");
    EXPECT_STREQ(p->GetLookRecord(1).body.Get(), "FEAudioBarRed");
    EXPECT_FLOAT_EQ(p->GetLookRecord(1).fInvWidth, 0.25f);
    // A body the table lacks is reported; the bar still works.
    AssertCatcher reports;
    FeAudioButton* pOther = Make(Bar("FEAudioBar09", 10));
    EXPECT_TRUE(reports.Saw("ResourceData->Enabled != 0"));
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(pOther->GetGlow(), nullptr);
}

TEST_F(AudioButtonTest, AHighlightLiftsTheContentBy32Units)
{
    FeAudioButton* p = Make(Bar("FEAudioBar01", 10));
    ASSERT_NE(p, nullptr);
    Gui::Update();
    // Draw order: body 0, segments 1 to 10, arrows 11 and 12.
    ASSERT_EQ(g_Placed.size(), 13u);
    const std::map<int32_t, XMatrix43f> before = g_Placed;
    p->OnFocusEnter(0);
    EXPECT_EQ(g_AudioSounds, std::vector<std::string>{"Fendle/Frontend/FE_Shift"});
    EXPECT_EQ(p->GetLook(), 1);
    EXPECT_FLOAT_EQ(p->GetOverlayDepth(), 32.0f);
    g_Placed.clear();
    Gui::Update();
    // Body 0, then the glow 1, then the content 2 to 13 in the overlay.
    ASSERT_EQ(g_Placed.size(), 14u);
    const float fLift = 32.0f * Gui::GetScreenMode().m[2][2];
    EXPECT_FLOAT_EQ(g_Placed[0].m43, before.at(0).m43);
    for (int32_t n = 1; n <= 12; ++n)
        EXPECT_FLOAT_EQ(g_Placed[n + 1].m43 - before.at(n).m43, fLift) << n;
    ASSERT_NE(p->GetGlow(), nullptr);
    EXPECT_TRUE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
    // Leaving drops them back and hides the glow.
    p->OnFocusLeave(0);
    g_Placed.clear();
    Gui::Update();
    EXPECT_EQ(g_Placed.size(), 13u);
    for (int32_t n = 1; n <= 12; ++n)
        EXPECT_FLOAT_EQ(g_Placed[n].m43, before.at(n).m43) << n;
    EXPECT_FALSE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
}

TEST_F(AudioButtonTest, ArrowHoverIsKeptPerUser)
{
    FeAudioButton* p = Make(Bar("FEAudioBar01", 10));
    ASSERT_NE(p, nullptr);
    Gui::BaseItemImpl* pLeft = p->FindChild(Gui::Hash("BoxArrowLeft"));
    Gui::BaseItemImpl* pRight = p->FindChild(Gui::Hash("BoxArrowRight"));
    EXPECT_TRUE(pRight->AreAnyFlags(Gui::kBaseFlag_Active));
    auto Send = [](Gui::BaseItemImpl* pArrow, int32_t nType, uint32_t uUser) {
        Gui::UserEventImpl event(nType, pArrow, uUser);
        return pArrow->HandleEvent(&event);
    };
    EXPECT_FALSE(Send(pRight, Gui::kGuiEvent_PointerEnter, 1));
    Send(pLeft, Gui::kGuiEvent_PointerEnter, 3);
    EXPECT_EQ(p->GetArrowHover(1), FeAudioButton::kHover_Right);
    EXPECT_EQ(p->GetArrowHover(3), FeAudioButton::kHover_Left);
    for (uint32_t u : {0u, 2u, 4u})
        EXPECT_EQ(p->GetArrowHover(u), FeAudioButton::kHover_None);
    Send(pRight, Gui::kGuiEvent_PointerLeave, 1);
    EXPECT_EQ(p->GetArrowHover(1), FeAudioButton::kHover_None);
    EXPECT_EQ(p->GetArrowHover(3), FeAudioButton::kHover_Left);
}
