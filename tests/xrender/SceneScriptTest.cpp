// The scene script: sizes, the statements and their syntax errors as a
// table, layers and callbacks, and the validation rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "xrender/SceneScript.h"

namespace
{
// A script on the stack would assert at its end when counted; tests hold
// it through a counted pointer.
struct ScriptHolder
{
    // Owns one reference, taken in the constructor and dropped in the destructor. A copied holder
    // would drop that same reference a second time, so keep each one a local.
    SceneScript* p;
    // The size is the base for percentages and fractions in a script. Most expected numbers in
    // these tests are worked out from 1280 x 720.
    explicit ScriptHolder(int16_t w = 1280, int16_t h = 720) : p(new SceneScript(w, h)) { p->AddRef(); }
    ~ScriptHolder() { p->Release(); }
    SceneScript* operator->() const { return p; }
};

void Noop(XActionBase*, XSceneFunc*) {}
// A second function with the same signature, so the tests can try one name with two functions and
// tell by address which one a callback holds.
void Other(XActionBase*, XSceneFunc*) {}

TEST(SceneScript, SurfaceSizesAndFormats)
{
    // Widths are shares of 1280: "%50" gives 640 and "3/2" gives 1920, so more than the full size
    // is allowed. The result must lie in 1 to 32767. "%3000" comes to 38400 and is refused, and so
    // is 70000, which would pass as 4464 if it were cut to 16 bits before the range check.
    struct Case
    {
        const char* pszSize;
        int16_t nExpected; // -1: refused
    } cases[] = {
        {"%50", 640}, {"1/4", 320}, {"300", 300}, {"%100", 1280}, {"3/2", 1920}, {"32767", 32767},
        {"n/0", -1},  {"1/0", -1},  {"0", -1},    {"-5", -1},     {"32768", -1}, {"%3000", -1},
        {"%-50", -1}, {"70000", -1},
    };
    for (const Case& tc : cases)
    {
        // A new script for each case, so that the surface count and index 0 speak for this case
        // alone.
        ScriptHolder script;
        const std::string text = std::string("Define Surface 'S' Format 'RGB8' Width ") + tc.pszSize + " Height 10";
        const HRESULT hr = script->Parse(text.c_str());
        if (tc.nExpected < 0)
        {
            EXPECT_EQ(hr, E_FAIL) << tc.pszSize;
            // A refused size must not leave a half-defined surface in the list.
            EXPECT_EQ(script->GetNumSurfaces(), 0u) << tc.pszSize;
        }
        else
        {
            ASSERT_EQ(hr, S_OK) << tc.pszSize;
            EXPECT_EQ(script->GetSurface(0)->nWidth, tc.nExpected) << tc.pszSize;
        }
    }
    // Both a percentage and a fraction: reported, and the fraction wins.
    {
        ScriptHolder script;
        // Has to exist before Parse runs, because the assert it is asked about below is raised in
        // there.
        AssertCatcher asserts;
        ASSERT_EQ(script->Parse("Define Surface 'S' Format 'RGB8' Width %1/4 Height 1/2"), S_OK);
        // A quarter of 1280. Read as a percentage, the same text would give a width of about 12.
        EXPECT_EQ(script->GetSurface(0)->nWidth, 320);
        EXPECT_EQ(script->GetSurface(0)->nHeight, 360);
        EXPECT_TRUE(asserts.Saw("percentage sign"));
    }
    const struct
    {
        const char* pszFormat;
        uint32_t uFormat;
    } formats[] = {{"RGB8", 0}, {"ARGB8", 1}, {"RGBF", 27}, {"RGBAF", 28}, {"RGF", 31}, {"DEPTH24", 33},
                   {"DEPTH32", 34}, {"DEPTH24STENCIL8", 36}};
    for (const auto& f : formats)
    {
        ScriptHolder script;
        // The format name stands in double quotes here and the surface name in single ones, so
        // both kinds of quote are covered.
        const std::string text = std::string("Define Surface 'S' Format \"") + f.pszFormat + "\" Width 8 Height 8";
        ASSERT_EQ(script->Parse(text.c_str()), S_OK) << f.pszFormat;
        EXPECT_EQ(script->GetSurface(0)->uFormat, f.uFormat);
        // A depth format alone does not make a shadow target. The flag is set once a pass names
        // the surface's pass with "Shadow From", as the shadow test below shows.
        EXPECT_EQ(script->GetSurface(0)->bShadowTarget, 0);
    }
}

TEST(SceneScript, StatementsAndTheirSyntaxErrors)
{
    // "%50" of 1280 x 720 is 640 x 360, the literal size of 'D'. The two must agree, since a
    // canvas with colour and depth surfaces of different sizes is refused.
    const char* const pszSurfaces = "Define Surface 'C' Format 'ARGB8' Width %50 Height %50\n"
                                    "Define Surface 'D' Format 'DEPTH24' Width 640 Height 360\n"
                                    "Define Canvas 'Off' Colour 'C' Depth 'D' NoResolve\n";
    // Blanks matter in places: "Define Surface" must be written with exactly one, while several
    // may stand before the name. In a pass, a callback belongs to the layer before it, so "Call
    // Function" cannot come first in the braces. Empty text is accepted, but text holding only
    // comments is not.
    struct Case
    {
        const char* pszText;
        bool bOk;
    } cases[] = {
        {"", true},
        {"  // nothing but a comment\n /* and another */ ", false},
        {"Define  Surface 'S' Format 'RGB8' Width 8 Height 8", false},
        {"Define Surface  'S' Format 'RGB8' Width 8 Height 8", true},
        {"Define Surface 'S' Format 'RGB8' Width 8 Height 8\n// trailing comment\n", true},
        {"Define Surface /* c */ 'S' /* c */ Format /* x */ 'RGB8' Width 8 Height 8", true},
        {"Define Surface 'S' Format'RGB8' Width 8 Height 8", false}, // "Format " needs its blank
        {"Define Surface /* c */ 'S' /* c */ Format 'RGB8' /* c */ Width 8 Height 8", true},
        {"Define Surface 'S' Format 'RGB9' Width 8 Height 8", false},
        {"Define Surface 'S Format 'RGB8' Width 8 Height 8", false},
        {"Define Surface 'S' Format 'RGB8' Width 8 Height 8 Define Surface 'S' Format 'RGB8' Width 8 Height 8", false},
        {"Define Surfac 'S'", false},
        {"Define Canvas 'X' Colour 'Nope' Depth None", false},
        {"Define Canvas 'X' Colour None Depth None", false}, // parses, then has no surfaces
        {"Define Canvas 'X' Depth None", false},
        {"Define Pass 'P' Using Canvas None { 'A' }", true},
        {"Define Pass 'P' Using Canvas None Clear Depth { 'A' 'B' }", true},
        {"Define Pass 'P' { 'A' }", false},
        {"Define Pass 'P' Using Canvas 'Nope' { }", false},
        {"Define Pass 'P' Using Canvas None Bogus { }", false},
        {"Define Pass 'P' Using Canvas None { 'A' ", false},
        {"Define Pass 'P' Using Canvas None { Sort(State,BackToFront) 'A' }", true},
        {"Define Pass 'P' Using Canvas None { Sort(State ,BackToFront) 'A' }", false},
        {"Define Pass 'P' Using Canvas None { Sort(Stat,BackToFront) 'A' }", false},
        {"Define Pass 'P' Using Canvas None { Sort(State,BackToFrontX) 'A' }", false},
        {"Define Pass 'P' Using Canvas None { Sort(State BackToFront) }", false},
        {"Define Pass 'P' Using Canvas None { Call Function 'Noop' 'A' }", false},
        {"Define Pass 'P' Using Canvas None { 'A' Call Function 'Missing' }", false},
        {"Define Pass 'P' Using Canvas None { 'A' Call Function 'Noop' ('arg') }", true},
        {"Define Pass 'P' Using Canvas None { Shared 'x:y' }", false},
        {"Define Pass 'P' Using Canvas None { Disabled Shared 'S' }", false},
        {"Define Pass 'P' Using Canvas None Viewport (0, 0, 10, 10 { 'A' }", false},
        {"Define Pass 'P' Using Canvas None Viewport (0, 0, 1/0, 10) { 'A' }", false},
        {"Define Pass 'P' Using Canvas None Clear Colour (1, 2, 3) { 'A' }", false},
        {"Define Pass 'P' Using Canvas None Shadow From 'P' { 'A' }", false}, // its own canvas is None
        {"Define Pass 'P' Using Canvas None Shadow From 'Q' Clear Depth Bogus { }", false},
    };
    for (const Case& tc : cases)
    {
        ScriptHolder script;
        // Registered for every case, so the row calling 'Missing' fails over the unknown name, and
        // the row calling 'Noop' first fails over its position.
        ASSERT_EQ(script->RegisterFunction(&Noop, "Noop"), S_OK);
        EXPECT_EQ(script->Parse(tc.pszText), tc.bOk ? S_OK : E_FAIL) << tc.pszText;
    }
    ScriptHolder script;
    ASSERT_EQ(script->Parse(pszSurfaces), S_OK);
    const SceneCanvas* pCanvas = script->FindCanvas("Off");
    ASSERT_NE(pCanvas, nullptr);
    // Surfaces are referred to by index in order of definition: 'C' is 0 and 'D' is 1.
    EXPECT_EQ(pCanvas->nColourSurface, 0);
    EXPECT_EQ(pCanvas->nDepthSurface, 1);
    EXPECT_EQ(pCanvas->bResolveColour, 1);
    // "NoResolve" applies to the surface named just before it, here the depth one, so the colour
    // flag above keeps its default of 1.
    EXPECT_EQ(pCanvas->bResolveDepth, 0);
    EXPECT_EQ(script->FindCanvasIndex("off"), -1); // names are exact
}

TEST(SceneScript, PassesLayersAndCallbacks)
{
    ScriptHolder script;
    ASSERT_EQ(script->RegisterFunction(&Noop, "ClearZ"), S_OK);
    // A name can be registered once; a second try fails even with a different function.
    ASSERT_EQ(script->RegisterFunction(&Other, "ClearZ"), E_FAIL);
    ASSERT_EQ(script->RegisterFunction(&Other, "Other"), S_OK);
    // "Disabled" and "Code" act on the pass when they stand before the braces. Inside, they act on
    // the next layer only, whereas "Sort" stays in force for the layers after it.
    const char* pszText =
        "Define Surface 'C' Format 'ARGB8' Width %50 Height 1/2\n"
        "Define Canvas 'Half' Colour 'C' Depth None\n"
        "Define Pass 'Back' Code 'BKGDX' Using Canvas 'Half' Viewport (%50, 10,%50,1/2) Clear Colour (255, 0, 51, 255)\n"
        "{ Sort(FrontToBack,Unsorted) Disabled Code 'LAYR' 'Sky' 'Land' Shared 'Popup' Call Function 'ClearZ' ('z') }\n"
        "Define Pass 'Front' Using Canvas None Viewport (0, 0,%100,%100) Disabled Clear Depth\n"
        "{ 'Land' Shared 'Popup' Call Function 'Other' }\n";
    LogCapture log;
    ASSERT_EQ(script->Parse(pszText), S_OK) << log.Text();
    ASSERT_EQ(script->GetNumPasses(), 2u);
    // Five layer entries make four layers, because both passes name the same shared 'Popup'.
    ASSERT_EQ(script->GetNumLayers(), 4u);
    const ScenePass* pBack = script->GetPass(0);
    // Only four characters fit in a code, so the 'X' of 'BKGDX' is dropped.
    EXPECT_EQ(*pBack->GetCode(), 0x44474B42u); // "BKGD", the first character lowest
    EXPECT_EQ(pBack->GetCanvasIndex(), 0);
    float aViewport[4];
    pBack->GetViewport(aViewport);
    EXPECT_EQ(aViewport[0], 320.0f); // relative to the canvas (640 x 360)
    EXPECT_EQ(aViewport[1], 10.0f);
    EXPECT_EQ(aViewport[2], 320.0f);
    // Half of the canvas height of 360. The first and third values take their share from the
    // width, the second and fourth from the height.
    EXPECT_EQ(aViewport[3], 180.0f);
    EXPECT_TRUE(pBack->GetClearColourFlag());
    EXPECT_FALSE(pBack->GetClearDepthFlag());
    // The script gives 0 to 255 and the pass stores 0 to 1: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(pBack->GetClearColour()[2], 0.2f);
    EXPECT_TRUE(pBack->IsEnabled());
    // An ordinary layer gets its pass name as a prefix, which lets both passes have a 'Land'. A
    // shared layer keeps its bare name. Indices follow first appearance, so 'Popup' stays at 2
    // although 'Front' lists it again.
    const char* const apszNames[] = {"Back:Sky", "Back:Land", "Popup", "Front:Land"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(script->GetLayer(i)->GetName(), apszNames[i]);
        EXPECT_EQ(script->GetLayer(i)->GetIndex(), static_cast<int32_t>(i));
        EXPECT_NE(script->GetLayer(i)->GetNode(), nullptr);
        EXPECT_EQ(script->FindLayerIndex(apszNames[i]), static_cast<int32_t>(i));
    }
    const SceneLayer* pSky = script->GetLayer(0);
    EXPECT_FALSE(pSky->IsEnabled());
    EXPECT_EQ(*pSky->GetCode(), 0x5259414Cu);
    uint32_t uPrimary = 9, uSecondary = 9;
    pSky->GetSort(&uPrimary, &uSecondary);
    EXPECT_EQ(uPrimary, kSceneSort_FrontToBack);
    EXPECT_EQ(uSecondary, kSceneSort_Unsorted);
    const SceneLayer* pLand = script->GetLayer(1);
    EXPECT_TRUE(pLand->IsEnabled());
    EXPECT_EQ(*pLand->GetCode(), 0u);
    // Either output may be left out by passing null, as done here for the second.
    pLand->GetSort(&uPrimary, nullptr);
    EXPECT_EQ(uPrimary, kSceneSort_FrontToBack);
    // The shared layer keeps the defaults and collects both passes' callbacks.
    const SceneLayer* pPopup = script->FindLayer("Popup");
    pPopup->GetSort(&uPrimary, &uSecondary);
    EXPECT_EQ(uPrimary, kSceneSort_State);
    EXPECT_EQ(uSecondary, kSceneSort_BackToFront);
    // Callbacks are kept in the order they are parsed: 'ClearZ' from 'Back', then 'Other' from
    // 'Front'.
    ASSERT_EQ(pPopup->GetNumCallbacks(), 2u);
    EXPECT_STREQ(static_cast<const char*>(pPopup->GetCallback(0)->m_pParams), "z");
    EXPECT_EQ(pPopup->GetCallback(1)->m_pFunction, reinterpret_cast<void*>(&Other));
    const ScenePass* pFront = script->FindPass("Front");
    EXPECT_FALSE(pFront->IsEnabled());
    EXPECT_TRUE(pFront->GetClearDepthFlag());
    ASSERT_EQ(pFront->GetNumLayers(), 2u);
    // A pass stores indices into the script's layer list, in the order it names them, so they need
    // not rise: 'Front:Land' is 3 and 'Popup' is 2.
    EXPECT_EQ(pFront->GetLayerIndex(0), 3);
    EXPECT_EQ(pFront->GetLayerIndex(1), 2);
    EXPECT_EQ(script->GetPassLayer(1, 1), pPopup);
    pFront->GetViewport(aViewport);
    // With "Canvas None" the percentages refer to the size the script was created with.
    EXPECT_EQ(aViewport[2], 1280.0f);
    EXPECT_EQ(aViewport[3], 720.0f);
    // Each of the three getters below is asked for an index one past its end. It must assert and
    // return null, which gives the count of three.
    AssertCatcher asserts;
    EXPECT_EQ(script->GetLayer(4), nullptr);
    EXPECT_EQ(script->GetCanvas(1), nullptr);
    EXPECT_EQ(script->GetSurface(1), nullptr);
    EXPECT_TRUE(asserts.Saw("uLayerIndex < m_pImpl->m_Layers.size()"));
    EXPECT_EQ(asserts.Count(), 3u);
}

TEST(SceneScript, ViewportBlankBeforePercentGivesZero)
{
    ScriptHolder script;
    ASSERT_EQ(script->Parse("Define Pass 'P' Using Canvas None Viewport ( 10,%50, %50, 5 ) { 'A' }"), S_OK);
    float v[4];
    script->GetPass(0)->GetViewport(v);
    EXPECT_EQ(v[0], 10.0f); // a plain number may follow blanks
    EXPECT_EQ(v[1], 360.0f);
    EXPECT_EQ(v[2], 0.0f); // the blank between "," and "%" makes it 0
    EXPECT_EQ(v[3], 5.0f);
}

TEST(SceneScript, ValidationOfShadowPasses)
{
    const char* const pszBase = "Define Surface 'SD' Format 'DEPTH24' Width 512 Height 512\n"
                                "Define Canvas 'ShadowCanvas' Colour None Depth 'SD'\n"
                                "Define Pass 'Shadow' Using Canvas 'ShadowCanvas' Clear Depth { 'Casters' }\n";
    {
        ScriptHolder script;
        const std::string text = std::string(pszBase) + "Define Pass 'Main' Using Canvas None Clear Depth Shadow From 'Shadow' { 'World' }";
        ASSERT_EQ(script->Parse(text.c_str()), S_OK);
        // Nothing in the definition of 'Shadow' marks it as a shadow pass; it becomes one because
        // 'Main' names it as its source.
        EXPECT_TRUE(script->FindPass("Shadow")->IsShadowPass());
        EXPECT_EQ(script->FindPass("Main")->GetShadowSource(), script->FindPass("Shadow"));
        EXPECT_EQ(script->GetSurface(0)->bShadowTarget, 1);
    }
    // 'Main' in the first text is the same as in the accepted script above, so the added 'Other'
    // is what gets it refused.
    const char* const apszBad[] = {
        // an ordinary pass draws into the shadow target's canvas
        "Define Pass 'Main' Using Canvas None Clear Depth Shadow From 'Shadow' { 'World' }\n"
        "Define Pass 'Other' Using Canvas 'ShadowCanvas' Clear Depth { 'X' }",
        // the source does not exist
        "Define Pass 'Main' Using Canvas None Clear Depth Shadow From 'Nope' { 'World' }",
    };
    for (const char* pszBad : apszBad)
    {
        ScriptHolder script;
        EXPECT_EQ(script->Parse((std::string(pszBase) + pszBad).c_str()), E_FAIL) << pszBad;
    }
    ScriptHolder sizes;
    EXPECT_EQ(sizes.p->Parse("Define Surface 'A' Format 'RGB8' Width 8 Height 8\n"
                             "Define Surface 'B' Format 'DEPTH24' Width 8 Height 9\n"
                             "Define Canvas 'AB' Colour 'A' Depth 'B'"),
              E_FAIL);
    // A failed Parse can leave its definitions behind, so check the result and not the counts.
    EXPECT_EQ(sizes->GetNumCanvases(), 1u); // parsed, then refused by validation
}

TEST(SceneScript, AtMostSeventyLayersFit)
{
    // The brace stays open so that a 71st layer can be added before it is closed.
    std::string text = "Define Pass 'P' Using Canvas None {";
    for (int i = 0; i < 70; ++i)
        text += " 'L" + std::to_string(i) + "'";
    ScriptHolder script;
    ASSERT_EQ(script->Parse((text + " }").c_str()), S_OK);
    EXPECT_EQ(script->GetNumLayers(), 70u);
    ScriptHolder more;
    EXPECT_EQ(more->Parse((text + " 'L70' }").c_str()), E_FAIL);
    EXPECT_EQ(more->GetNumLayers(), 70u);
    // The 70 layers made before the failure remain, but a pass that was not completed is not
    // added.
    EXPECT_EQ(more->GetNumPasses(), 0u);
}

TEST(SceneScript, CopiedLayerSharesItsNodeAndCallbacks)
{
    SceneLayer layer;
    layer.SetName("L");
    ASSERT_EQ(layer.AddCallback(&Noop, "arg"), S_OK);
    // AddRef returns the new count, so uRefs includes this temporary reference. Each later reading
    // takes and drops one in the same way, which keeps the numbers comparable.
    const uint32_t uRefs = layer.GetNode()->AddRef();
    layer.GetNode()->Release();
    {
        SceneLayer copy(layer);
        EXPECT_EQ(copy.GetNode(), layer.GetNode());
        EXPECT_EQ(copy.GetCallback(0), layer.GetCallback(0));
        EXPECT_EQ(layer.GetNode()->AddRef(), uRefs + 1);
        layer.GetNode()->Release();
    }
    // The copy has gone out of scope and given back its reference to the node.
    EXPECT_EQ(layer.GetNode()->AddRef(), uRefs);
    layer.GetNode()->Release();
}
} // namespace

namespace
{
TEST(SceneScript, AWholePipelineFileParses)
{
    FILE* pFile = std::fopen((std::string(QOR_TEST_DATA_DIR) + "/xrender/SceneScript.xss").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;)
        text.append(buffer, n);
    std::fclose(pFile);
    // The expected 960 and 540 below are half of this size, not of the default one.
    ScriptHolder script(1920, 1080);
    // Must come before Parse, which fails on unknown function names. As the only name registered,
    // it is also the only one the file's callbacks can use.
    ASSERT_EQ(script->RegisterFunction(&Noop, "ClearZ"), S_OK);
    ASSERT_EQ(script->Parse(text.c_str()), S_OK);
    EXPECT_EQ(script->GetNumSurfaces(), 3u);
    EXPECT_EQ(script->GetSurface(1)->nWidth, 960);
    EXPECT_EQ(script->GetSurface(2)->nHeight, 540);
    EXPECT_EQ(script->GetNumPasses(), 3u);
    EXPECT_EQ(script->GetNumLayers(), 6u);
    EXPECT_FALSE(script->FindLayer("World:Debug")->IsEnabled());
    EXPECT_EQ(script->FindLayer("Popup")->GetNumCallbacks(), 1u);
    EXPECT_EQ(script->FindLayer("World:Land")->GetNumCallbacks(), 1u);
    EXPECT_TRUE(script->FindPass("Shadow")->IsShadowPass());
    EXPECT_EQ(script->GetCanvas(1)->bResolveColour, 0);
}
} // namespace
