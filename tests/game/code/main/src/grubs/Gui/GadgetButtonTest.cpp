// Weapon panel cells: what each view mode shows, the icon state, grey
// level and label for each equipment input; the icon number reaching the
// icon shader; clicks per mode; a highlighted cell through mode changes;
// modes outside 0 to 5 refused; equipment outside the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

namespace
{
// Shader writes, sounds and activations go into one log, so the tests also check the order between
// them.
std::vector<std::string> g_CellLog;

// Meshes whose shader writes are logged; "ActiveLoc" scaled 3 along z.
struct CellMesh : Gui::MeshGraphics
{
    // Shared by all meshes, because the GUI creates them through the factory and a test has no
    // pointer to them. SetUp resets it so that a failure result does not carry over.
    static inline int32_t s_nShaderResult = Gui::kShaderValue_Set;
    explicit CellMesh(std::string strName) : m_strName(std::move(strName)) {}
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
    void Place(int32_t, const XMatrix43f&) override {}
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pf, uint32_t) override
    {
        // Logs before answering, so even a failed write leaves an entry. Only the whole part of
        // the first value is kept: a grey level of 1.0 appears as "1".
        g_CellLog.push_back(m_strName + " " + pszShader + " " + pszParam + " " + std::to_string(int(pf[0])));
        return s_nShaderResult;
    }
    bool GetLocator(const char* pszNode, XMatrix43f* pOut) override
    {
        // No other node is found; for "ActiveLoc" the matrix is zero except for the scale along z.
        if (std::string(pszNode) != "ActiveLoc")
            return false;
        *pOut = {};
        pOut->m33 = 3.0f;
        return true;
    }
    std::string m_strName;
};

// Sits on the parent list and records who activated a cell. It returns false, so it watches the
// event without claiming it, and the cast is made only after the type is known.
bool CellScreenHandler(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == Gui::kGuiEvent_ButtonActivated)
        g_CellLog.push_back("activated " + std::to_string(static_cast<Gui::UserEventImpl*>(pEvent)->GetUser()));
    return false;
}

Gui::LayoutItem Cell()
{
    Gui::LayoutItem cell = Gui::MakeLayoutItem("GadgetButton", "Cell", 0x7, {40.0f, 40.0f});
    cell.children.push_back(FeTest::MeshChild("BoxButton", "FEBrownWeaponsBox", {40.0f, 40.0f}));
    cell.children.push_back(FeTest::MeshChild("BoxItem", "FEIconList", {40.0f, 40.0f}));
    for (const char* pszText : {"TextAmmo", "TextDelay"})
    {
        Gui::LayoutItem text = Gui::MakeLayoutItem("TextItemImpl", pszText, 0x1, {20.0f, 10.0f});
        Gui::TextItemRecord().Write(text.extra);
        cell.children.push_back(text);
    }
    // Each of the four children needs its own entry in the parallel position and rotation lists.
    for (size_t i = 0; i < cell.children.size(); ++i)
    {
        cell.positions.push_back({0.0f, 0.0f});
        cell.rotations.push_back(0.0f);
    }
    cell.extra.U32(0);
    return cell;
}

struct GadgetButtonTest : GuiTest::CoreFixture
{
    void SetUp() override
    {
        g_CellLog.clear();
        CellMesh::s_nShaderResult = Gui::kShaderValue_Set;
        // The factories, the box source and the sound hook are in place before the GUI starts, so
        // whatever it creates already uses them.
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return new FeTest::NullText; });
        Gui::SetMeshGraphicsFactory([](const char* pszMesh) -> Gui::MeshGraphics* { return new CellMesh(pszMesh); });
        FeSetMeshBoxSource(&FeTest::Box);
        FeSetSoundHook([](const char* pszEvent) { g_CellLog.push_back(pszEvent); });
        CoreFixture::SetUp();
        ASSERT_TRUE(GadgetButton::Register());
        m_pScreen = new Gui::ListItemImpl();
        m_pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        // The cell is a child of this list, so its activation can reach the handler without the
        // cell having one of its own.
        m_pScreen->SetHandler(&CellScreenHandler);
        Gui::GetMainItem()->AddChild(m_pScreen);
    }
    void TearDown() override
    {
        // The GUI shuts down while the factories and hooks are still set; they are withdrawn only
        // after it has finished with its items.
        CoreFixture::TearDown();
        FeSetSoundHook(nullptr);
        FeSetMeshBoxSource(nullptr);
        Gui::SetMeshGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
    }
    GadgetButton* Make()
    {
        EXPECT_TRUE(GuiTest::LoadLayout({{"Cell", Cell()}}));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Cell"));
        auto* p = Gui::Cast<GadgetButton>(item.Get());
        // Hung under the screen and not directly under the main item, because the screen's handler
        // is what logs activations.
        if (p)
            m_pScreen->AddChild(p);
        return p;
    }
    // The screen's two passes.
    static void LayOut(GadgetButton* p)
    {
        // The pump comes first and the overlay pass second. The tests look at shader writes only
        // after both, since setting the equipment merely marks the icon as pending.
        Gui::Update();
        p->LayoutOverlay(0, Gui::Transform::Identity());
    }
    static bool Shown(GadgetButton* p, const char* pszChild)
    {
        return p->FindChild(Gui::Hash(pszChild))->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
    static std::string TextOf(GadgetButton* p, const char* pszChild)
    {
        const Gui::Text& text = Gui::Cast<Gui::TextItemImpl>(p->FindChild(Gui::Hash(pszChild)))->GetText();
        // Empty text is turned into an empty string without asking it for its characters.
        return text.IsEmpty() ? "" : text.Get();
    }
    static std::string Name(uint32_t eGadget)
    {
        // With no language table loaded, a label shows the text key itself, so the expected name
        // is the key built from the equipment's name.
        return std::string("Gui.WeaponPanel.") + EquipEnum::GetEquipName(int32_t(eGadget)) + ".Prompt";
    }
    Gui::ListItemImpl* m_pScreen = nullptr;
};

// The text expected in place of a number when the ammo is 255.
const std::string c_Unlimited = "\xEF\x80\xAC";
} // namespace

TEST_F(GadgetButtonTest, ViewModesShowPartsLooksAndLabels)
{
    struct Row
    {
        int32_t nMode;
        uint32_t uAmmo, uDelay;
        bool bItem, bAmmo, bDelay;
        int32_t nIcon;
        float fGrey;
        std::string label; // "" for none; N stands for the name
    };
    // In mode 5 the cell is available only with ammo left and no delay: 3 and 0 give icon state 1,
    // while 3 and 2, or 0 and 0, give state 0. Only the lack of ammo turns it grey. Ammo of 255
    // hides the ammo text in modes 1, 2 and 4 but not in mode 5. Mode 1 shows the delay even at 0,
    // while mode 2 needs one above 0.
    const std::vector<Row> rows = {
        {0, 3, 2, false, false, false, 0, 0.0f, ""},
        {3, 3, 2, false, false, false, 0, 0.0f, ""},
        {1, 3, 0, true, true, true, 0, 1.0f, "3 x N"},
        {1, 255, 0, true, false, true, 0, 1.0f, c_Unlimited + " x N"},
        {2, 3, 0, true, true, false, 0, 1.0f, "3 x N"},
        {2, 255, 2, true, false, true, 0, 1.0f, c_Unlimited + " x N (2)"},
        {4, 255, 0, true, false, false, 1, 0.0f, c_Unlimited + " x N"},
        {4, 5, 0, true, true, false, 1, 0.0f, "5 x N"},
        {5, 3, 2, true, true, true, 0, 0.0f, "3 x N (2)"},
        {5, 3, 0, true, true, false, 1, 0.0f, "3 x N"},
        {5, 0, 0, true, true, false, 0, 1.0f, "0 x N"},
        {5, 255, 0, true, true, false, 1, 0.0f, c_Unlimited + " x N"},
    };
    GadgetButton* p = Make();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->AreAnyFlags(Gui::kBaseFlag_HelpText));
    for (const Row& row : rows)
    {
        const std::string where = "mode " + std::to_string(row.nMode) + " ammo " + std::to_string(row.uAmmo);
        // One cell runs through all the rows, so each pair of calls must fully replace what the
        // row before it left behind.
        p->SetEquipment(1, row.uAmmo, row.uDelay);
        p->SetViewMode(row.nMode, false);
        EXPECT_EQ(Shown(p, "BoxItem"), row.bItem) << where;
        EXPECT_EQ(Shown(p, "TextAmmo"), row.bAmmo) << where;
        EXPECT_EQ(Shown(p, "TextDelay"), row.bDelay) << where;
        EXPECT_EQ(p->GetIconState(), row.nIcon) << where;
        // The box mesh follows the icon state: brown for state 1 and grey for state 0. The type is
        // checked before the cast, so a wrong child fails the comparison.
        EXPECT_STREQ(p->FindChild(Gui::Hash("BoxButton"))->IsKindOf(Gui::MeshItemImpl::g_TypeId)
                         ? static_cast<Gui::MeshItemImpl*>(p->FindChild(Gui::Hash("BoxButton")))->GetMeshName().Get()
                         : "",
                     row.nIcon == 1 ? "FEBrownWeaponsBox" : "FEGreyWeaponsBox")
            << where;
        // Modes 0 and 3 do not show the item, so its grey level is left unchecked there.
        if (row.nMode != 0 && row.nMode != 3)
        {
            EXPECT_FLOAT_EQ(p->GetGreyscale(), row.fGrey) << where;
        }
        std::string label = row.label;
        // Only the first N is replaced, so a further N inside the inserted name does no harm: "3 x
        // N (2)" becomes the count, the full name and the delay.
        if (const size_t n = label.find('N'); n != std::string::npos)
            label.replace(n, 1, Name(1));
        EXPECT_EQ(p->HasHelpText(), !label.empty()) << where;
        if (!label.empty())
        {
            EXPECT_EQ(std::string(p->GetText().Get()), label) << where;
        }
        // Both texts are filled in even when the mode hides them; in mode 0 they still hold "3"
        // and "(2)".
        EXPECT_EQ(TextOf(p, "TextAmmo"), row.uAmmo == 255 ? c_Unlimited : std::to_string(row.uAmmo)) << where;
        EXPECT_EQ(TextOf(p, "TextDelay"), "(" + std::to_string(row.uDelay) + ")") << where;
    }
    // Name only; a delay of 255 leaves the delay text as it was.
    p->SetEquipment(2, 3, 255);
    // With the second argument true, the label drops the ammo count and keeps the bare name.
    p->SetViewMode(1, true);
    EXPECT_EQ(std::string(p->GetText().Get()), Name(2));
    // The "(0)" was written by the last table row, whose delay was 0.
    EXPECT_EQ(TextOf(p, "TextDelay"), "(0)");
}

TEST_F(GadgetButtonTest, TheIconNumberReachesTheIconShaderOnce)
{
    GadgetButton* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetEquipment(3, 3, 2);
    p->SetViewMode(5, false);
    LayOut(p);
    // The icon number is written before the grey level. Equipment 3 has icon number 2, so the two
    // numbers are not interchangeable. The grey level is 0 because ammo is left; the delay of 2
    // does not count.
    EXPECT_EQ(g_CellLog, (std::vector<std::string>{"FEIconList FE_IconList IconnumberNum 2",
                                                   "FEIconList FE_IconList GreyscaleNum 0"}));
    // A successful write clears the flag, so later passes do not send the number again.
    EXPECT_FALSE(p->AreAnyFlags(kGadgetFlag_IconPending));
    // The icon mesh fitted to its box.
    EXPECT_FLOAT_EQ(static_cast<Gui::MeshItemImpl*>(p->FindChild(Gui::Hash("BoxItem")))->GetInvWidth(), 0.25f);
    // A mode change alone leaves the shader's grey level as it was.
    g_CellLog.clear();
    p->SetViewMode(1, false);
    LayOut(p);
    // No equipment was set since the last pass, so nothing is pending, although mode 1 by itself
    // calls for a grey level of 1.
    EXPECT_TRUE(g_CellLog.empty());
    // New equipment makes the icon pending again, and having no ammo raises the grey level to 1.
    p->SetEquipment(60, 0, 0);
    LayOut(p);
    EXPECT_EQ(g_CellLog, (std::vector<std::string>{"FEIconList FE_IconList IconnumberNum 54",
                                                   "FEIconList FE_IconList GreyscaleNum 1"}));
    // No icon shader: reported, and tried again at the next pass.
    for (int32_t nResult : {Gui::kShaderValue_NoShader, Gui::kShaderValue_NotPixelShader})
    {
        // Changes the answer for meshes that already exist, so the same cell now meets a failing
        // shader.
        CellMesh::s_nShaderResult = nResult;
        p->SetEquipment(4, 1, 0);
        // Created after SetEquipment and inside the loop, so it sees only this layout's reports
        // and each result is judged separately.
        AssertCatcher reports;
        LayOut(p);
        const bool bMissing = nResult == Gui::kShaderValue_NoShader;
        EXPECT_EQ(reports.Saw("((HRESULT)(hRes) >= 0)"), bMissing);
        EXPECT_EQ(reports.Saw("pWeaponShader"), !bMissing);
        // The flag survives both failures; it is what makes the next pass try again.
        EXPECT_TRUE(p->AreAnyFlags(kGadgetFlag_IconPending));
    }
}

TEST_F(GadgetButtonTest, ClicksAndHighlightsPerMode)
{
    GadgetButton* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetEquipment(1, 3, 0);
    // Mode 4 comes last on purpose: its click is the one whose pressed user and timer are checked
    // after the loop.
    for (int32_t nMode : {0, 3, 5, 4})
    {
        p->SetViewMode(nMode, false);
        // Cleared after the mode change, so that only what the click causes is compared.
        g_CellLog.clear();
        p->OnClick(1);
        // Mode 4 plays the select sound and then activates; mode 5 stays silent and does nothing;
        // modes 0 and 3 play the back sound without activating.
        const std::vector<std::string> expected =
            nMode == 4 ? std::vector<std::string>{"Fendle/Frontend/FE_Select", "activated 1"}
            : nMode == 5 ? std::vector<std::string>{}
                         : std::vector<std::string>{"Fendle/Frontend/FE_Back"};
        EXPECT_EQ(g_CellLog, expected) << nMode;
    }
    // The users are kept as bits, so user 1 gives 1 shifted left by 1, which is 2.
    EXPECT_EQ(p->GetPressedUsers(), 2u);
    // No pump has run since the click, so the timer still has its full starting value.
    EXPECT_EQ(p->GetPressTimer(), FeBaseButtonImpl::kPressPumps);

    // Highlighted: the red box and the glow, kept through mode changes; the
    // mode's look comes back when the focus leaves.
    g_CellLog.clear();
    p->OnFocusEnter(0);
    EXPECT_EQ(g_CellLog, std::vector<std::string>{"Fendle/HUD/WP_Shift"});
    ASSERT_NE(p->GetGlow(), nullptr);
    EXPECT_TRUE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));
    // Mode 0 would normally hide the item, but the highlighted state must win for as long as the
    // focus stays.
    p->SetViewMode(0, false);
    EXPECT_EQ(p->GetIconState(), GadgetButton::kIcon_Highlighted);
    p->SetViewMode(4, false);
    EXPECT_EQ(p->GetIconState(), GadgetButton::kIcon_Highlighted);
    // The look that returns belongs to mode 4, set while the cell was highlighted, and not to the
    // mode in force when the focus arrived.
    p->OnFocusLeave(0);
    EXPECT_EQ(p->GetIconState(), GadgetButton::kIcon_Available);
    EXPECT_FALSE(p->GetGlow()->AreAnyFlags(Gui::kBaseFlag_Visible));

    // Modes outside 0 to 5 are refused.
    for (int32_t nMode : {-1, 6})
    {
        AssertCatcher reports;
        p->SetViewMode(nMode, true);
        EXPECT_TRUE(reports.Saw("unhandled view mode"));
        // A refused mode must leave both the stored mode and the look alone, so mode 4 from above
        // is still in force after each attempt.
        EXPECT_EQ(p->GetViewMode(), 4);
        EXPECT_EQ(p->GetIconState(), GadgetButton::kIcon_Available);
    }
}

TEST_F(GadgetButtonTest, EquipmentOutsideTheTableHasNoIcon)
{
    GadgetButton* p = Make();
    ASSERT_NE(p, nullptr);
    // Mode 4 is set and laid out with nothing logged or caught yet, so the checks below concern
    // only what follows the focus and the new equipment.
    p->SetViewMode(4, false);
    LayOut(p);
    // The highlighted box has depth: the overlay pass checks the icon.
    p->OnFocusEnter(0);
    // 5000 lies beyond the equipment table, and the cell must take it without a valid icon to
    // show.
    p->SetEquipment(5000, 1, 0);
    g_CellLog.clear();
    // Starts listening only now, so the expected report must come from the two layout rounds and
    // not from SetEquipment.
    AssertCatcher reports;
    LayOut(p);
    LayOut(p);
    EXPECT_TRUE(reports.Saw("kfNullIcon"));
    // Equipment outside the table still writes a number, 64. Only the first entry is compared,
    // because the two rounds may log more after it.
    EXPECT_EQ(g_CellLog.front(), "FEIconList FE_IconList IconnumberNum 64");
}
