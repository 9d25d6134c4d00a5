// The draw action's frame cycle, scene lights, switches and debug modes,
// through the recording GL table: identification slots and their colours,
// the method swaps of the modes, the GL calls of the wireframe and culling
// switches, the scene's lights and default states, skinned shapes, screen
// copies, shadow compare, the bounds sphere, and an identification colour
// read back from real GL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Scene.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"
#include "XsoglLiveContext.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
// The tests share the action in m_pDraw, the state manager in m_pStates and the GL state in
// m_State, all left ready by the base fixture. The helpers build small scenes, cut the GL log down
// to the calls a test cares about, and read the action's dispatch tables and slot shaders.
class DrawActionFixture : public XsoglRecordingFixture
{
protected:
    // The tests rely on this set-up: the slot test, for one, ends a frame that it did not begin
    // itself.
    DrawActionFixture() : XsoglRecordingFixture({.nImageUnits = 4, .bBegin = true, .bCacheMethods = true}) {}
    // The registry's manager, which the action finds for itself.
    void AfterAction() override { m_pStates = QorGetStateManager(); }

    // The logged calls of the functions, with their first n arguments.
    static std::vector<XsoglCall> Logged(std::map<uint32_t, int> functions)
    {
        // Calls keep their logged order, so a test can compare the whole vector and check the
        // sequence as well as the contents. The argument count must fit the anArgs array, because
        // the copy does not check it.
        std::vector<XsoglCall> v;
        for (const XGlCall& c : XGlRecorder::Log())
            if (auto it = functions.find(c.uFunction); it != functions.end())
                v.push_back({c.uFunction, std::vector<int64_t>(c.anArgs, c.anArgs + it->second)});
        return v;
    }
    static void ClearLog()
    {
        // Switching logging off and on starts an empty log. The per-function counters behind
        // Calls() are separate and need their own reset, or a later count would include the
        // set-up's calls.
        XGlRecorder::SetLogging(false);
        XGlRecorder::SetLogging(true);
        XGlRecorder::ClearCounts();
    }

    // A one-triangle indexed set (three points).
    XIndexedTriangleSet* Triangle()
    {
        // There are no texture coordinates or colours, so the set draws from positions and indices
        // alone.
        auto* pCoords = Make<XCoord3fSet>();
        Fill<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, {XCoord3f{0, 0, 0}, XCoord3f{1, 0, 0}, XCoord3f{0, 1, 0}});
        auto* pIndex = Make<XIndexSet>();
        Fill<uint16_t>(pIndex, &XIndexSet::m_Index, {0, 1, 2});
        auto* pSet = Make<XIndexedTriangleSet>();
        pSet->m_pCoordSet.Set(pCoords);
        pSet->m_pIndexSet.Set(pIndex);
        // The primitive count is a field of its own and must agree with the index count: three
        // indices, one triangle.
        pSet->m_uPrimitiveCount = 1;
        return pSet;
    }
    XShape* Shape(XContainer* pShader, XContainer* pGeometry)
    {
        auto* pShape = Make<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pGeometry);
        return pShape;
    }

    // The method the action dispatches a class to, and the class's own.
    QorActionMethod_t Current(QorClass* pClass)
    {
        // GetMethods needs somewhere to store the table's size, which is not used here. The table
        // is indexed directly by container id.
        uint32_t n = 0;
        return m_pDraw->GetOwnTable()->GetMethods(&n)[pClass->GetContainerId()];
    }
    // The class's table is the baseline. The mode switches change the action's own table, so a
    // class counts as swapped when Current and Normal differ and as restored when they match.
    static QorActionMethod_t Normal(QorClass* pClass)
    {
        uint32_t n = 0;
        return XOglDrawAction::c_class.GetClassTable()->GetMethods(&n)[pClass->GetContainerId()];
    }
    // The texture map of the identification shader of a slot.
    XContainer* SlotMap(uint32_t uSlot)
    {
        // A slot without a shader gives null. Otherwise the first texture stage is read without a
        // count check, so a slot's shader must have at least one stage.
        auto* pShader = static_cast<XSimpleShader*>(m_pDraw->GetReplacementShader(uSlot));
        return pShader ? static_cast<XContainer*>(pShader->m_TextureStages.Elements<IXSerializable*>()[0]) : nullptr;
    }
};
} // namespace

TEST_F(DrawActionFixture, TheActionAppliesRenderStatesThroughTheRegistryStateManager)
{
    // The link runs both ways: the manager knows its action and the action its manager.
    EXPECT_EQ(m_pStates->GetAction(), static_cast<IXAction*>(m_pDraw));
    EXPECT_EQ(m_pDraw->GetStateManager(), static_cast<IXStateManager*>(m_pStates));
    EXPECT_EQ(m_pStates->GetStageCount(), m_State.m_uImageUnitCount);
    // Releasing the action must also clear the manager's pointer, or the manager would go on
    // pointing at a destroyed action.
    m_pDraw->Release();
    EXPECT_EQ(m_pStates->GetAction(), nullptr);
    // The released pointer must not be used again, so the fixture gets a fresh action in its
    // place.
    m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
}

TEST_F(DrawActionFixture, IdentificationSlotsWrapAndStayWithTheirKeysWhileSeen)
{
    // 126 keys in one frame: the last takes slot 0 again.
    for (uintptr_t k = 0; k < 125; ++k)
        EXPECT_EQ(m_pDraw->AssignIdSlot(1000 + k), k);
    // The 126th new key finds the counter at 125, which wraps to 0. Key 1000 keeps slot 0 too, as
    // the next line shows: wrapping shares a slot and does not take it from its holder.
    EXPECT_EQ(m_pDraw->AssignIdSlot(5000), 0u);
    EXPECT_EQ(m_pDraw->AssignIdSlot(1000), 0u);
    EXPECT_EQ(m_pDraw->AssignIdSlot(1124), 124u);
    m_pDraw->End(nullptr);

    // A frame that sees one key keeps it; the others go, and their slots
    // are not handed out again before the counter comes round.
    m_pDraw->Begin(nullptr);
    // Asking for a key's slot is what marks it as seen in this frame. Key 1007 is the one asked
    // for, so it alone outlives the frame.
    EXPECT_EQ(m_pDraw->AssignIdSlot(1007), 7u);
    m_pDraw->End(nullptr);
    m_pDraw->Begin(nullptr);
    EXPECT_EQ(m_pDraw->AssignIdSlot(1007), 7u);
    // A remembered key 1000 would answer 0 again. It was dropped, so it takes the counter's next
    // value: 126 slots have been handed out, and 126 mod 125 is 1.
    EXPECT_EQ(m_pDraw->AssignIdSlot(1000), 1u);
    m_pDraw->End(nullptr);
}

TEST_F(DrawActionFixture, ASlotsShaderDrawsItsPaletteColourLit)
{
    // The expected colours read as the slot's three base-5 digits, lowest in red, each digit d
    // giving 51 * (d + 1). Slot 7 has digits 2, 1, 0 and so (153, 102, 51); slot 26 has 1, 0, 1
    // and so (102, 51, 102). Three digits give the 125 slots, and slot 124 is white.
    struct Case
    {
        uint32_t uSlot;
        uint8_t aRgba[4];
    };
    for (const Case& c : {Case{0, {51, 51, 51, 255}}, Case{7, {153, 102, 51, 255}}, Case{26, {102, 51, 102, 255}},
                          Case{124, {255, 255, 255, 255}}})
    {
        uint8_t aRgba[4] = {};
        XOglDrawAction::IdSlotColour(c.uSlot, aRgba);
        EXPECT_TRUE(std::equal(aRgba, aRgba + 4, c.aRgba)) << c.uSlot;
        auto* pShader = static_cast<XSimpleShader*>(m_pDraw->GetReplacementShader(c.uSlot));
        ASSERT_NE(pShader, nullptr);
        // A second request returns the same object, so a slot's shader is built once and its
        // pointer can be compared.
        EXPECT_EQ(m_pDraw->GetReplacementShader(c.uSlot), pShader);
        // The colour is carried by a texture of a single texel, which gives the same colour
        // whatever texture coordinates the geometry has.
        auto* pMap = QorCast<XOglTextureMap>(SlotMap(c.uSlot));
        ASSERT_NE(pMap, nullptr);
        auto* pImage = QorCast<XImage>(pMap->m_pTexture.Get());
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(pImage->m_uWidth, 1);
        EXPECT_EQ(pImage->m_uHeight, 1);
        ASSERT_GE(pImage->m_Data.GetCount(), 4u);
        EXPECT_TRUE(std::equal(c.aRgba, c.aRgba + 4, pImage->m_Data.Elements<uint8_t>())) << c.uSlot;
        // The lighting attribute is the shader's single one. Its white ambient light leaves the
        // texel's colour unscaled by the light.
        ASSERT_EQ(pShader->m_Attributes.GetCount(), 1u);
        auto* pLighting =
            QorCast<XLightingEnable>(static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[0]));
        ASSERT_NE(pLighting, nullptr);
        EXPECT_TRUE(pLighting->m_bEnable);
        EXPECT_EQ(pLighting->m_AmbientColor.r, 1.0f);
        EXPECT_EQ(pLighting->m_AmbientColor.a, 1.0f);
    }
    // Slot 125 is one past the last. The call must both raise the assertion and return null, and
    // the catcher holds the assertion's text for the check.
    AssertCatcher asserts;
    EXPECT_EQ(m_pDraw->GetReplacementShader(125), nullptr);
    EXPECT_TRUE(asserts.Saw("uIndex < kNumReplacementShaders"));
}

TEST_F(DrawActionFixture, ModeSwitchesSwapTheirMethodsOncePerChange)
{
    // The setters are wrapped in lambdas without captures so that they fit a plain function
    // pointer. XMultiTexShader is listed under two modes, so those two compete for the same table
    // entry.
    struct Mode
    {
        const char* pszName;
        void (*pfnSet)(XOglDrawAction*, bool);
        std::vector<QorClass*> classes;
    };
    const Mode modes[] = {
        {"shader colours", [](XOglDrawAction* p, bool b) { p->SetShaderIdColours(b); },
         {&XSimpleShader::c_class, &XMultiTexShader::c_class}},
        {"geometry colours", [](XOglDrawAction* p, bool b) { p->SetGeometryIdColours(b); },
         {&XIndexedTriangleSet::c_class, &XMultiTexShader::c_class, &XPsFragProg::c_class}},
        {"texture replacement", [](XOglDrawAction* p, bool b) { p->SetTextureReplacement(b); },
         {&XOglTextureMap::c_class, &XSlTextureMap::c_class}},
    };
    for (const Mode& mode : modes)
    {
        // On twice, off once: a second binding would outlive the switch.
        mode.pfnSet(m_pDraw, true);
        for (QorClass* pClass : mode.classes)
            EXPECT_NE(Current(pClass), Normal(pClass)) << mode.pszName;
        // If the repeated switch-on stacked a second binding, one switch-off would remove just the
        // top one and Current would still differ from Normal.
        mode.pfnSet(m_pDraw, true);
        mode.pfnSet(m_pDraw, false);
        for (QorClass* pClass : mode.classes)
            EXPECT_EQ(Current(pClass), Normal(pClass)) << mode.pszName;
        // Switching off a mode that is already off must change nothing, and in particular must not
        // remove a binding that the mode does not hold.
        mode.pfnSet(m_pDraw, false);
        for (QorClass* pClass : mode.classes)
            EXPECT_EQ(Current(pClass), Normal(pClass)) << mode.pszName;
    }
    // A mode switched off while another keeps its bindings stops at once;
    // derived classes (the font, a simple shader) keep their own methods.
    m_pDraw->SetShaderIdColours(true);
    // Both modes are on for a moment, then geometry colours go off. The classes that this mode
    // alone replaces must be back at once, while XSimpleShader stays swapped for the shader mode.
    m_pDraw->SetGeometryIdColours(true);
    m_pDraw->SetGeometryIdColours(false);
    EXPECT_EQ(Current(&XIndexedTriangleSet::c_class), Normal(&XIndexedTriangleSet::c_class));
    EXPECT_EQ(Current(&XPsFragProg::c_class), Normal(&XPsFragProg::c_class));
    EXPECT_NE(Current(&XSimpleShader::c_class), Normal(&XSimpleShader::c_class));
    EXPECT_EQ(Current(&XTexFont::c_class), Normal(&XTexFont::c_class));
    m_pDraw->SetShaderIdColours(false);
    EXPECT_EQ(Current(&XSimpleShader::c_class), Normal(&XSimpleShader::c_class));
}

TEST_F(DrawActionFixture, IdentificationColoursDrawEachShaderAndGeometryWithItsSlot)
{
    auto* pShader = Make<XSimpleShader>();
    auto* pGeometry = Triangle();
    XShape* pShape = Shape(pShader, pGeometry);

    // Shader colours: the shape's shader is drawn as the first slot's.
    m_pDraw->SetShaderIdColours(true);
    // The shader is the first key this action has met, so it takes slot 0, and that slot's texture
    // map ends up as the state of stage 0.
    ASSERT_EQ(m_pDraw->Apply(pShape), S_OK);
    EXPECT_EQ(m_pStates->GetApiStageState(0), SlotMap(0));
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 1u);
    m_pDraw->SetShaderIdColours(false);

    // Geometry colours: keyed by the geometry plus the key base, so one
    // geometry under two group cores takes two slots, and a two-texture
    // shader is skipped.
    m_pDraw->SetGeometryIdColours(true);
    // Drawn normally, a two-texture shader would select the second texture unit. The check below
    // that GL_TEXTURE1 is not activated shows that its own method did not run.
    auto* pMultiTex = Make<XMultiTexShader>();
    pShape->m_pShader.Set(pMultiTex);
    auto* pRoot = Make<XGroup>();
    for (int i = 0; i < 2; ++i)
    {
        auto* pGroup = Make<XGroup>();
        // Each group gets a core of its own, and the core is what gives the shared shape a
        // different key base under each group.
        pGroup->m_pCore.Set(Make<XCore>());
        pGroup->AddChild(pShape);
        pRoot->AddChild(pGroup);
    }
    ClearLog();
    ASSERT_EQ(m_pDraw->Apply(pRoot), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 2u);
    const std::vector<XsoglCall> units = Logged({{kGl_ActiveTextureARB, 1}});
    EXPECT_EQ(std::count(units.begin(), units.end(), XsoglCall{kGl_ActiveTextureARB, {GL_TEXTURE1}}), 0);
    // The slots add up across the test: the shader took 0, the geometry under the first core 1 and
    // under the second core 2. The last one drawn is still the current state.
    EXPECT_EQ(m_pStates->GetApiStageState(0), SlotMap(2));
    // The bare geometry pointer is a key not met before and gets the next slot, 3. Had either
    // group been drawn with a key base of 0, this would have returned that group's slot.
    EXPECT_EQ(m_pDraw->AssignIdSlot(reinterpret_cast<uintptr_t>(pGeometry)), 3u);
    // The key base is back to 0 after each group.
    EXPECT_EQ(m_pDraw->m_uKeyBase, 0u);
}

TEST_F(DrawActionFixture, ProgrammableShapesTakeAConstantColourByShapeWithGeometryColours)
{
    // The recorder stands in for the shader runtime, so program creation, binding and parameter
    // values can be read back.
    XShaderRecorder& shaders = XShaderRecorder::Install();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    m_pDraw->SetRenderContext(pContext);
    m_pDraw->SetGeometryIdColours(true);
    // This test dispatches through QorApplyAction and not through Apply, so the cached methods are
    // refreshed by hand after the mode has changed the table.
    m_pDraw->CacheMethods();
    auto* pOwnProgram = Make<XPsFragProg>();

    // Shapes 0 and 34 take slots 34 apart and so the same colour; shape 1
    // the next colour of the table.
    std::vector<XPsShape*> shapes;
    for (int i = 0; i < 35; ++i)
        shapes.push_back(Make<XPsShape>());
    struct Case
    {
        int nShape;
        std::vector<float> colour;
    };
    for (const Case& c : {Case{0, {0, 1, 0, 1}}, Case{1, {1, 0, 0, 1}}, Case{34, {0, 1, 0, 1}}})
    {
        // Slots are handed out in order of first request, so asking for shapes 0 to n in turn
        // gives shape n slot n. Keys from earlier cases keep their slots.
        for (int i = 0; i <= c.nShape; ++i)
            m_pDraw->AssignIdSlot(reinterpret_cast<uintptr_t>(shapes[i]));
        // The colour depends on the shape, but what is applied next is a fragment program. The
        // action has to be told the current shape beforehand.
        m_pDraw->SetPsShape(shapes[c.nShape]);
        ASSERT_EQ(QorApplyAction(m_pDraw, pOwnProgram), S_OK);
        auto* pProgram = static_cast<XPsProg*>(m_pDraw->m_pConstantColourProgram.Get());
        ASSERT_NE(pProgram, nullptr);
        ASSERT_NE(pProgram->m_uApiHandle, 0u) << pContext->GetLastCompileListing();
        EXPECT_EQ(m_pDraw->m_pFragmentProgram, pProgram);
        ASSERT_NE(m_pDraw->m_uConstantColourParameter, 0u);
        EXPECT_EQ(shaders.GetValues(m_pDraw->m_uConstantColourParameter), c.colour) << c.nShape;
    }
    // The shape's own program is replaced before it is compiled, so its handle stays 0. One
    // constant-colour program is created for all three cases and bound three times, with a new
    // parameter value each time.
    EXPECT_EQ(pOwnProgram->m_uApiHandle, 0u);
    EXPECT_EQ(shaders.Calls("CreateProgram"), 1u);
    EXPECT_EQ(shaders.Calls("BindProgram"), 3u);

    // The action lets go of the shape and the context before the context is released, so it is not
    // left holding either.
    m_pDraw->SetPsShape(nullptr);
    m_pDraw->SetGeometryIdColours(false);
    m_pDraw->SetRenderContext(nullptr);
    pContext->Release();
    XShaderRecorder::Uninstall();
}

TEST_F(DrawActionFixture, WireframeAndCullingSwitchesReachGlEveryTime)
{
    XAttribute* const apStates[] = {Make<XFillMode>(), Make<XCullFace>()};
    // The second true repeats the current setting on purpose: the GL calls must be sent again and
    // not be skipped as unchanged.
    for (bool bOn : {true, true, false})
    {
        // Applying both attributes fills the manager's record of what GL has. Without this, the
        // null checks after the switches would prove nothing.
        m_pStates->ApplyStates(apStates, 2);
        const uint32_t nFill = XStateManagerSingleton::GetAttributeIndex(XFillMode::c_class.GetContainerId());
        const uint32_t nCull = XStateManagerSingleton::GetAttributeIndex(XCullFace::c_class.GetContainerId());
        ASSERT_NE(m_pStates->GetApiState(nFill), nullptr);
        ASSERT_NE(m_pStates->GetApiState(nCull), nullptr);
        ClearLog();
        m_pDraw->SetWireframe(bOn);
        m_pDraw->SetCullingDisabled(bOn);
        const std::vector<XsoglCall> expected = {
            {kGl_PolygonMode, {GL_FRONT_AND_BACK, bOn ? GL_LINE : GL_FILL}},
            {bOn ? kGl_Disable : kGl_Enable, {GL_CULL_FACE}}};
        EXPECT_EQ(Logged({{kGl_PolygonMode, 2}, {kGl_Enable, 1}, {kGl_Disable, 1}}), expected) << bOn;
        // The switches change GL behind the manager's back, so its record of both states must be
        // emptied. A stale entry would make the next fill or cull attribute look already set and
        // leave the debug setting in force.
        EXPECT_EQ(m_pStates->GetApiState(nFill), nullptr);
        EXPECT_EQ(m_pStates->GetApiState(nCull), nullptr);
        EXPECT_EQ(m_pDraw->GetWireframe(), bOn);
        EXPECT_EQ(m_pDraw->GetCullingDisabled(), bOn);
    }
}

TEST_F(DrawActionFixture, DrawSceneSwitchesOnTheScenesLightsAndResetsTheStates)
{
    XScene* pScene = XScene::Create();
    ASSERT_NE(pScene, nullptr);
    XMatrix4f view, world;
    // The two matrices move along different axes, so a lost, swapped or combined matrix shows up
    // in the comparisons after the draw.
    view.SetTranslation(100, 0, 0);
    world.SetTranslation(0, 0, 7);
    m_pDraw->SetViewMatrix(view);
    m_pDraw->SetWorldMatrix(world);
    const uint32_t nFill = XStateManagerSingleton::GetAttributeIndex(XFillMode::c_class.GetContainerId());
    XAttribute* pFill = Make<XFillMode>();
    // Applies a fill mode object that is not the default one, so that the reset by DrawScene can
    // be seen in the manager's state.
    m_pStates->ApplyStates(&pFill, 1);

    // No lights: offsets off, every default again, all eight lights off.
    ClearLog();
    ASSERT_EQ(m_pDraw->DrawScene(pScene), S_OK);
    std::vector<XsoglCall> offsets = Logged({{kGl_PolygonOffset, 2}, {kGl_Disable, 1}});
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], (XsoglCall{kGl_PolygonOffset, {0, 0}}));
    EXPECT_EQ(offsets[1], (XsoglCall{kGl_Disable, {GL_POLYGON_OFFSET_FILL}}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), XsoglCall{kGl_Disable, {GL_LIGHT0 + i}}), 1) << i;
    // The default object is back in the manager's record, and the single glPolygonMode call shows
    // that the reset reached GL once.
    EXPECT_EQ(m_pStates->GetApiState(nFill), m_pDraw->GetStateSet(nullptr)[nFill]);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PolygonMode), 1u);
    EXPECT_EQ(m_pDraw->m_uLightBase, 0u);
    // The comparison is bit for bit: the caller's matrices must come back exactly, not just
    // nearly.
    EXPECT_EQ(std::memcmp(&m_pDraw->GetViewMatrix(), &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&m_pDraw->GetWorldMatrix(), &world, sizeof world), 0);

    // Two point lights under a moved core: each is placed by its own world
    // matrix with an identity view, and the six lights above stay off.
    auto* pCore = Make<XMatrix>();
    // The matrix is a unit scale with its translation in the fourth row, the layout for row
    // vectors.
    pCore->m_Matrix.SetScale(1, 1, 1);
    pCore->m_Matrix.m41 = 1, pCore->m_Matrix.m42 = 2, pCore->m_Matrix.m43 = 3;
    XMatrix* apPath[] = {pCore};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(pScene->AddLight(Make<XPointLight>(), 1, apPath, 1), S_OK);
    // The flag is set beforehand to show that DrawScene clears it; on a clear flag the later check
    // would pass by itself.
    m_pDraw->m_uOglFlags |= XOglDrawAction::kFlagInLightScope;
    ClearLog();
    ASSERT_EQ(m_pDraw->DrawScene(pScene), S_OK);
    const std::vector<XsoglCall> lights = Logged({{kGl_Enable, 1}, {kGl_Disable, 1}});
    // A count of exactly one rules out a light being switched off first and then on again: lights
    // 0 and 1 get one enable, lights 2 to 7 one disable.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::count(lights.begin(), lights.end(), XsoglCall{i < 2 ? kGl_Enable : kGl_Disable, {GL_LIGHT0 + i}}),
                  1)
            << i;
    EXPECT_EQ(m_pDraw->m_uLightBase, 2u);
    EXPECT_EQ(m_pDraw->m_uOglFlags & (XOglDrawAction::kFlagLightsAllowed | XOglDrawAction::kFlagInLightScope), 0);
    // Record 1 is the second light. Its x is 1; had the caller's view, with its shift of 100, been
    // applied, it would be 101.
    const XOglDrawAction::LightRecord* pRecord = m_pDraw->GetLightRecord(1);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_FLOAT_EQ(pRecord->afPosition[0], 1.0f);
    EXPECT_FLOAT_EQ(pRecord->afPosition[1], 2.0f);
    EXPECT_FLOAT_EQ(pRecord->afPosition[2], 3.0f);
    EXPECT_EQ(std::memcmp(&m_pDraw->GetViewMatrix(), &view, sizeof view), 0);

    // A null scene must both raise the assertion and return a failure code.
    AssertCatcher asserts;
    EXPECT_LT(m_pDraw->DrawScene(nullptr), 0);
    EXPECT_TRUE(asserts.Saw("pScene != 0"));
    pScene->Release();
}

TEST_F(DrawActionFixture, ASkinnedShapeLendsItsBonesForItsOwnDrawOnly)
{
    // The probe below has to be a plain function pointer and so cannot capture locals; it reports
    // through these statics. They outlive the test, so the count and the bounds flag are set again
    // before use, the flag to true so that a false must come from the probe.
    static uint32_t s_nBones;
    static XMatrix4f s_Second;
    static bool s_bBounds;
    s_nBones = 0;
    s_bBounds = true;
    // Replaces the triangle set's draw method with a probe that notes what the action offers while
    // the skinned shape's geometry is being drawn.
    m_pDraw->GetOwnTable()->AddMethod(
        &XTriangleSet::c_class,
        [](XActionBase* pAction, XContainer*) -> HRESULT {
            auto* pThis = static_cast<XOglDrawAction*>(pAction);
            s_nBones = pThis->GetBoneCount();
            if (pThis->GetSkinPalette() && s_nBones > 1)
                s_Second = pThis->GetSkinPalette()[1];
            s_bBounds = pThis->m_bDrawBounds;
            return S_OK;
        },
        1);
    m_pDraw->CacheMethods();
    auto* pShape = Make<XSkinShape>();
    pShape->m_pGeometry.Set(Make<XTriangleSet>());
    // The bones are moved by 1 and 2 along x, so a value of 2 in the second palette entry shows
    // that the palette follows the order of m_Bones.
    for (float x : {1.0f, 2.0f})
    {
        auto* pBone = Make<XBone>();
        pBone->m_Transform.SetTranslation(x, 0, 0);
        QorMFAppendRef(pShape, &XSkinShape::m_Bones, pBone);
    }
    // Bounds drawing is on for the action but must be off inside the skinned draw. The shape
    // leaves no sphere behind, and the switch is restored afterwards.
    m_pDraw->SetDrawBounds(true);
    ASSERT_EQ(QorApplyAction(m_pDraw, pShape), S_OK);
    EXPECT_EQ(s_nBones, 2u);
    EXPECT_EQ(s_Second.m41, 2.0f);
    EXPECT_FALSE(s_bBounds);
    EXPECT_TRUE(m_pDraw->m_BoundSpheres.empty());
    EXPECT_TRUE(m_pDraw->GetDrawBounds());
    // After the draw the palette pointer is null again while the count keeps its last value. Code
    // that wants to know whether a skin is active must test the pointer, not the count.
    EXPECT_EQ(m_pDraw->GetSkinPalette(), nullptr);
    EXPECT_EQ(m_pDraw->GetBoneCount(), 2u);
}

TEST_F(DrawActionFixture, AScreenCopyIs256HighUpTo480Wide)
{
    // The two widths sit on either side of the limit: 480 copies into 512 x 256, 481 into 512 x
    // 512. The copy is 512 wide in both cases.
    for (auto [uWidth, nHeight] : {std::pair<uint32_t, int64_t>{480, 256}, {481, 512}})
    {
        XOglDrawAction::SetScreenSize(uWidth, 300);
        // This resets the counters as well, so the glGenTextures check after the loop covers the
        // second copy alone; the first is free to create the texture.
        ClearLog();
        ASSERT_EQ(m_pDraw->Apply(Make<XScreenCopy>()), S_OK);
        // The order matters: the frame is copied into the texture first, and then the viewport is
        // set to the screen size and the buffers are cleared. Clearing first would copy an empty
        // picture.
        const std::vector<XsoglCall> expected = {
            {kGl_CopyTexImage2D, {GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 512, nHeight, 0}},
            {kGl_Viewport, {0, 0, uWidth, 300}},
            {kGl_Clear, {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}};
        EXPECT_EQ(Logged({{kGl_CopyTexImage2D, 8}, {kGl_Viewport, 4}, {kGl_Clear, 1}}), expected) << uWidth;
        // The wanted state of the active unit must name the 2D target too, so that the tracked
        // state agrees with the texture just bound.
        EXPECT_EQ(m_State.m_WantedUnits[m_State.m_uActiveUnit] & kXglUnitTargets, kXglUnit2D);
    }
    // One texture, made once for the process.
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenTextures), 0u);
}

TEST_F(DrawActionFixture, ShadowCompareSetsUpTheCanvasDepthSurface)
{
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    ASSERT_EQ(pContext->CreateRenderSurface("shadow", 64, 64, kImageFormat_D24), S_OK);
    // The canvas has no colour surface; the depth surface is attached to it by name.
    ASSERT_EQ(pContext->CreateCanvas("shadowCanvas", nullptr, false, "shadow", false), S_OK);
    XTextureMap* pDepth = pContext->FindRenderSurface("shadow");
    ASSERT_NE(pDepth, nullptr);
    // A made-up texture handle, so that the bind can be recognised in the log.
    pDepth->m_uApiHandle = 77;
    m_pDraw->SetRenderContext(pContext);
    // The canvas must be current before the switch is thrown, because the depth surface to set up
    // is found through it.
    pContext->SetCanvas(pContext->FindCanvas("shadowCanvas"));
    ClearLog();
    m_pDraw->SetShadowCompare(true);
    EXPECT_TRUE(m_pDraw->GetShadowCompare());
    const std::vector<XsoglCall> expected = {
        {kGl_BindTexture, {GL_TEXTURE_2D, 77}},
        {kGl_TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE}},
        {kGl_TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
        {kGl_TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        {kGl_BindTexture, {GL_TEXTURE_2D, 0}}};
    EXPECT_EQ(Logged({{kGl_BindTexture, 2}, {kGl_TexParameteri, 3}}), expected);
    // The map's own filter fields must follow the values sent to GL, or the object and the texture
    // would disagree.
    EXPECT_EQ(pDepth->m_eMinFilter, kFilterModeLinear);
    EXPECT_EQ(pDepth->m_eMagFilter, kFilterModeLinear);

    // Off stores the switch and leaves GL alone.
    ClearLog();
    m_pDraw->SetShadowCompare(false);
    EXPECT_FALSE(m_pDraw->GetShadowCompare());
    EXPECT_EQ(XGlRecorder::Log().size(), 0u);
    pContext->ClearCanvas();
    m_pDraw->SetRenderContext(nullptr);
    pContext->Release();
}

TEST_F(DrawActionFixture, TheBoundsSphereIsAClosedUnitSphereOf182PointsAnd360Triangles)
{
    auto* pShape = static_cast<XShape*>(m_pDraw->GetBoundsSphere());
    ASSERT_NE(pShape, nullptr);
    // The sphere is built on the first request and the same shape is returned afterwards.
    EXPECT_EQ(m_pDraw->GetBoundsSphere(), pShape);
    auto* pGeometry = QorCast<XIndexedTriangleSet>(pShape->m_pGeometry.Get());
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_EQ(pGeometry->m_uPrimitiveCount, 360u);
    auto* pCoords = QorCast<XCoord3fSet>(pGeometry->m_pCoordSet.Get());
    auto* pIndex = QorCast<XIndexSet>(pGeometry->m_pIndexSet.Get());
    ASSERT_TRUE(pCoords && pIndex);
    // Two poles and 9 rings of 20 points make 182. Two fans of 20 triangles and 8 bands of 20
    // quads make 40 + 320 = 360 triangles, hence 1080 indices.
    ASSERT_EQ(pCoords->m_Elements.GetCount(), 182u);
    ASSERT_EQ(pIndex->m_Index.GetCount(), 1080u);
    const XCoord3f* p = pCoords->m_Elements.Elements<XCoord3f>();
    const uint16_t* pI = pIndex->m_Index.Elements<uint16_t>();

    // Ring r, step s is point 1 + 20 * (r - 1) + s, so ring 5, step 3 is 84. The ring's angle from
    // the top and the step's angle around the axis are both multiples of 18 degrees: y is
    // cos(18r), x is sin(18r)cos(18s) and z is sin(18r)sin(18s).
    auto expectPoint = [&](uint32_t i, float x, float y, float z) {
        EXPECT_NEAR(p[i].x, x, 1e-6f) << i;
        EXPECT_NEAR(p[i].y, y, 1e-6f) << i;
        EXPECT_NEAR(p[i].z, z, 1e-6f) << i;
    };
    expectPoint(0, 0, 1, 0);
    expectPoint(181, 0, -1, 0);
    expectPoint(1, 0.30901699f, 0.95105652f, 0);           // ring 1, step 0
    expectPoint(84, 0.58778525f, 0.0f, 0.80901699f);       // ring 5 (equator), step 3
    expectPoint(180, 0.29389263f, -0.95105652f, -0.0954915f); // ring 9, step 19
    for (uint32_t i = 0; i < 182; ++i)
        EXPECT_NEAR(p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z, 1.0f, 1e-5f) << i;

    // Known triangles, every index a point, and a closed surface: each edge
    // is shared by exactly two triangles, once in each direction.
    auto tri = [&](uint32_t t) { return std::vector<uint16_t>{pI[3 * t], pI[3 * t + 1], pI[3 * t + 2]}; };
    // Triangles 0 to 19 fan round the top pole and 20 to 39 round the bottom one. The last of each
    // fan wraps to the ring's first point, as in (0, 20, 1).
    EXPECT_EQ(tri(0), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(tri(19), (std::vector<uint16_t>{0, 20, 1}));
    EXPECT_EQ(tri(20), (std::vector<uint16_t>{181, 180, 179}));
    EXPECT_EQ(tri(39), (std::vector<uint16_t>{181, 161, 180}));
    // From 40 on, each quad between two rings gives two triangles. Triangle 359 is the second half
    // of the last quad and wraps in both rings: 160 is ring 8, step 19, while 161 and 141 are step
    // 0 of rings 9 and 8.
    EXPECT_EQ(tri(40), (std::vector<uint16_t>{1, 21, 22}));
    EXPECT_EQ(tri(41), (std::vector<uint16_t>{1, 22, 2}));
    EXPECT_EQ(tri(359), (std::vector<uint16_t>{160, 161, 141}));
    std::map<std::pair<int, int>, int> edges;
    for (uint32_t t = 0; t < 360; ++t)
        for (int e = 0; e < 3; ++e)
        {
            ASSERT_LT(pI[3 * t + e], 182u);
            // Edges are counted with their direction; the modulo closes the triangle from its
            // third corner back to the first.
            ++edges[{pI[3 * t + e], pI[3 * t + (e + 1) % 3]}];
        }
    for (const auto& [edge, n] : edges)
    {
        EXPECT_EQ(n, 1);
        // A directed edge found once, with its reverse also present, means no hole and the same
        // winding throughout. count() is used because operator[] would insert missing edges into
        // the map during the loop.
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "," << edge.second;
    }

    // Translucent, both faces, tested against depth without writing it.
    auto* pShader = QorCast<XSimpleShader>(pShape->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    // The checks in the loop pass over a missing attribute in silence. The number of distinct
    // classes, tested at the end, catches an attribute that has been dropped.
    std::set<QorClass*> classes;
    for (uint32_t i = 0; i < pShader->m_Attributes.GetCount(); ++i)
    {
        auto* pAttr = static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[i]);
        classes.insert(pAttr->GetClass());
        if (auto* pCull = QorCast<XCullFace>(pAttr))
        {
            EXPECT_EQ(pCull->m_eCullMode, kCullModeOff);
        }
        if (auto* pBlend = QorCast<XBlendModeGL>(pAttr))
        {
            // The source is weighted by its alpha and added to an untouched destination, so
            // overlapping spheres brighten the picture and their drawing order does not matter.
            EXPECT_EQ(pBlend->m_eSourceFactor, kBlendFactorSrcAlpha);
            EXPECT_EQ(pBlend->m_eDestFactor, kBlendFactorOne);
        }
        if (auto* pDepth = QorCast<XDepthTest>(pAttr))
        {
            EXPECT_TRUE(pDepth->m_bEnable);
            EXPECT_EQ(pDepth->m_eCompareFunction, kCompareFunctionLessEqual);
        }
        if (auto* pWrite = QorCast<XZBufferWriteEnable>(pAttr))
        {
            EXPECT_FALSE(pWrite->m_bEnable);
        }
    }
    EXPECT_EQ(classes.size(), 4u);
}

TEST_F(DrawActionFixture, BoundSpheresAreDrawnAfterTheTraversalAsDebugTriangles)
{
    // With nothing drawn the sphere is built but not drawn.
    m_pDraw->SetDrawBounds(true);
    ASSERT_EQ(m_pDraw->Apply(Make<XGroup>()), S_OK);
    EXPECT_NE(m_pDraw->m_pBoundsSphere.Get(), nullptr);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 0u);

    // A shape moved by its world matrix leaves scale(r) x translate(c) x
    // world.
    XShape* pShape = Shape(Make<XSimpleShader>(), Triangle());
    // Centre (1, 2, 3) and radius 2.
    pShape->m_Bounds.Set(1, 2, 3, 2);
    XMatrix4f world;
    world.SetTranslation(10, 0, 0);
    m_pDraw->SetWorldMatrix(world);
    // Dispatching the shape directly leaves its sphere in the list for inspection; Apply would
    // draw the spheres and empty the list.
    ASSERT_EQ(QorApplyAction(m_pDraw, pShape), S_OK);
    ASSERT_EQ(m_pDraw->m_BoundSpheres.size(), 1u);
    const XMatrix4f& m = m_pDraw->m_BoundSpheres[0];
    EXPECT_EQ(m.m11, 2.0f);
    EXPECT_EQ(m.m22, 2.0f);
    EXPECT_EQ(m.m33, 2.0f);
    // The centre's x of 1 plus the world's 10. The radius scales the unit sphere alone; scaling
    // after the translation would double the centre as well.
    EXPECT_EQ(m.m41, 11.0f);
    EXPECT_EQ(m.m42, 2.0f);
    EXPECT_EQ(m.m43, 3.0f);
    // Programmable shapes leave theirs too.
    ASSERT_EQ(QorApplyAction(m_pDraw, Make<XPsShape>()), S_OK);
    EXPECT_EQ(m_pDraw->m_BoundSpheres.size(), 2u);
    m_pDraw->SetPsShape(nullptr);

    auto* pRoot = Make<XGroup>();
    pRoot->AddChild(pShape);
    pRoot->AddChild(pShape);
    ClearLog();
    ASSERT_EQ(m_pDraw->Apply(pRoot), S_OK);
    // Two shapes and their two spheres. The two matrices left over from the direct calls above are
    // not drawn, or the count would be 6.
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 4u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 2u);
    // Two spheres of 360 triangles, counted apart from the scene's own two so that the debug aid
    // does not distort the scene's figure.
    EXPECT_EQ(m_pDraw->GetDebugTriangleCount(), 720u);
    EXPECT_TRUE(m_pDraw->m_BoundSpheres.empty());
    EXPECT_TRUE(m_pDraw->GetDrawBounds());
    auto* pGeometry = static_cast<XGeoSet*>(static_cast<XShape*>(m_pDraw->m_pBoundsSphere.Get())->m_pGeometry.Get());
    auto* pColour = QorCast<XConstColorSet>(pGeometry->m_pColorSet.Get());
    ASSERT_NE(pColour, nullptr);
    // With the additive blend, an alpha of 0.1 lets a sphere add a tenth of its colour to what
    // lies behind it.
    EXPECT_FLOAT_EQ(pColour->m_Color.a, 0.1f);

    // Off: nothing recorded, nothing drawn after the traversal.
    m_pDraw->SetDrawBounds(false);
    ClearLog();
    ASSERT_EQ(m_pDraw->Apply(pRoot), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 2u);
}

TEST_F(DrawActionFixture, ARemovedOverrideStaysTheDefaultUntilTheNextOverride)
{
    const uint32_t nFill = XStateManagerSingleton::GetAttributeIndex(XFillMode::c_class.GetContainerId());
    // The default must be fetched before the override is set, since the override takes its place
    // in the same set.
    XAttribute* pDefault = m_pDraw->GetStateSet(nullptr)[nFill];
    auto* pWire = Make<XFillMode>();
    pWire->m_eFillMode = kFillModeWireFrame;
    ASSERT_EQ(m_pDraw->SetOverrideAttribute(pWire), S_OK);
    EXPECT_EQ(m_pDraw->GetStateSet(nullptr)[nFill], pWire);
    EXPECT_EQ(m_pDraw->RemoveOverrideAttribute(&XFillMode::c_class), S_OK);
    // A second removal fails because no override of that class is left.
    EXPECT_EQ(m_pDraw->RemoveOverrideAttribute(&XFillMode::c_class), E_FAIL);
    // Starts at 1 so that the 0 tested below must have been written by GetAttributes.
    uint32_t nOverrides = 1;
    m_pDraw->GetAttributes(&nOverrides);
    EXPECT_EQ(nOverrides, 0u);
    EXPECT_EQ(m_pDraw->GetStateSet(nullptr)[nFill], pWire);
    // An override of an unrelated class is enough: setting it rebuilds the default set from the
    // overrides that remain, and the fill mode's default returns.
    ASSERT_EQ(m_pDraw->SetOverrideAttribute(Make<XCullFace>()), S_OK);
    EXPECT_EQ(m_pDraw->GetStateSet(nullptr)[nFill], pDefault);
}

TEST(XOglDrawActionLive, AnIdentificationColourReachesTheFrameBuffer)
{
    // Needs a real GL context; a machine without one skips the test and does not fail it.
    LiveContext live(32, 32, "identification");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    XActionClass::InitialiseActionSystem();
    XOglDrawAction* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    ASSERT_NE(pDraw, nullptr);
    pDraw->SetRenderContext(live.pContext);
    // With an identity projection, corners at -1 and 1 reach the edges of the viewport, so the
    // quad covers all 32 x 32 pixels.
    g_Gl.Viewport(0, 0, 32, 32);
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.ClearColor(0, 0, 0, 1);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A full-screen quad with a white material, so the lit texel shows as
    // it is.
    auto* pCoords = XsoglNewCtr<XCoord3fSet>();
    XCoord3f* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 4);
    p[0] = {-1, -1, 0}, p[1] = {1, -1, 0}, p[2] = {1, 1, 0}, p[3] = {-1, 1, 0};
    auto* pTex = XsoglNewCtr<XTexCoord2fSet>();
    XCoord2f* pT = QorMFGetWritableData<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, nullptr, 4);
    pT[0] = {0, 0}, pT[1] = {1, 0}, pT[2] = {1, 1}, pT[3] = {0, 1};
    auto* pIndex = XsoglNewCtr<XIndexSet>();
    uint16_t* pI = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 6);
    // Two triangles share the diagonal from corner 0 to corner 2, which matches the primitive
    // count of 2 below.
    const uint16_t aIndices[] = {0, 1, 2, 0, 2, 3};
    std::copy(aIndices, aIndices + 6, pI);
    auto* pSet = XsoglNewCtr<XIndexedTriangleSet>();
    pSet->m_pCoordSet.Set(pCoords);
    pSet->m_pTexCoordSet.Set(pTex);
    pSet->m_pIndexSet.Set(pIndex);
    pSet->m_uPrimitiveCount = 2;
    auto* pShape = XsoglNewCtr<XShape>();
    pShape->m_pShader.Set(XsoglNewCtr<XSimpleShader>());
    pShape->m_pGeometry.Set(pSet);
    auto* pMaterial = XsoglNewCtr<XMaterial>();
    // White material times the slot shader's white ambient light leaves the texel as it is. It is
    // set as an override because the shape's own shader is replaced.
    pMaterial->m_Ambient = {1, 1, 1, 1};
    pDraw->SetOverrideAttribute(pMaterial);
    auto* pNoCull = XsoglNewCtr<XCullFace>();
    // With culling off, the quad shows whichever way it is wound.
    pNoCull->m_eCullMode = kCullModeOff;
    pDraw->SetOverrideAttribute(pNoCull);

    // Slot 0 goes to another key first: the shape's shader takes slot 1,
    // (102, 51, 51).
    pDraw->AssignIdSlot(12345);
    pDraw->SetShaderIdColours(true);
    ASSERT_EQ(pDraw->Apply(pShape), S_OK);
    uint8_t aPixel[4] = {};
    // Reads one pixel in the middle of the quad. The tolerance of 1 allows for rounding between
    // the 8-bit texel, the lighting and the frame buffer.
    g_Gl.ReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
    EXPECT_NEAR(aPixel[0], 102, 1);
    EXPECT_NEAR(aPixel[1], 51, 1);
    EXPECT_NEAR(aPixel[2], 51, 1);

    pDraw->SetRenderContext(nullptr);
    pDraw->Release();
    // The casts give the list a single element type, without which it could not be deduced from
    // the different classes.
    for (XContainer* p : {static_cast<XContainer*>(pShape), static_cast<XContainer*>(pMaterial),
                          static_cast<XContainer*>(pNoCull), static_cast<XContainer*>(pSet),
                          static_cast<XContainer*>(pCoords), static_cast<XContainer*>(pTex),
                          static_cast<XContainer*>(pIndex)})
        p->Release();
}
