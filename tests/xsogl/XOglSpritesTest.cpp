// Sprite and particle drawing through the recording GL table: the quads
// written into the stream buffer, the calls that draw them, the sine table
// rotations use, and sets whose arrays do not hold together.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglSprites.h"
#include "xsogl/XglApiState.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
// sin(float32(2 x 3.14159 x i / 256)) rounded to six decimals, each stored
// as float32; computed apart from the engine with Python's struct module.
const float c_ExpectedSines[256] = {
0.000000f, 0.024541f, 0.049068f, 0.073565f, 0.098017f, 0.122411f, 0.146730f, 0.170962f,
0.195090f, 0.219101f, 0.242980f, 0.266713f, 0.290284f, 0.313681f, 0.336890f, 0.359895f,
0.382683f, 0.405241f, 0.427555f, 0.449611f, 0.471396f, 0.492898f, 0.514102f, 0.534997f,
0.555570f, 0.575808f, 0.595699f, 0.615231f, 0.634393f, 0.653172f, 0.671559f, 0.689540f,
0.707106f, 0.724247f, 0.740951f, 0.757208f, 0.773010f, 0.788346f, 0.803207f, 0.817584f,
0.831469f, 0.844853f, 0.857728f, 0.870087f, 0.881921f, 0.893224f, 0.903989f, 0.914209f,
0.923879f, 0.932992f, 0.941544f, 0.949528f, 0.956940f, 0.963776f, 0.970031f, 0.975702f,
0.980785f, 0.985277f, 0.989176f, 0.992479f, 0.995185f, 0.997290f, 0.998795f, 0.999699f,
1.000000f, 0.999699f, 0.998796f, 0.997291f, 0.995185f, 0.992480f, 0.989177f, 0.985278f,
0.980786f, 0.975702f, 0.970032f, 0.963776f, 0.956941f, 0.949529f, 0.941545f, 0.932993f,
0.923880f, 0.914210f, 0.903990f, 0.893225f, 0.881922f, 0.870088f, 0.857730f, 0.844855f,
0.831471f, 0.817586f, 0.803209f, 0.788348f, 0.773012f, 0.757210f, 0.740952f, 0.724248f,
0.707108f, 0.689542f, 0.671560f, 0.653174f, 0.634395f, 0.615233f, 0.595701f, 0.575810f,
0.555572f, 0.535000f, 0.514105f, 0.492900f, 0.471399f, 0.449613f, 0.427557f, 0.405243f,
0.382685f, 0.359897f, 0.336892f, 0.313684f, 0.290287f, 0.266715f, 0.242983f, 0.219104f,
0.195093f, 0.170964f, 0.146733f, 0.122413f, 0.098020f, 0.073567f, 0.049070f, 0.024544f,
0.000003f, -0.024539f, -0.049065f, -0.073562f, -0.098014f, -0.122408f, -0.146728f, -0.170959f,
-0.195087f, -0.219098f, -0.242977f, -0.266710f, -0.290282f, -0.313679f, -0.336887f, -0.359892f,
-0.382681f, -0.405239f, -0.427552f, -0.449609f, -0.471394f, -0.492896f, -0.514100f, -0.534995f,
-0.555568f, -0.575806f, -0.595697f, -0.615229f, -0.634391f, -0.653170f, -0.671557f, -0.689538f,
-0.707104f, -0.724245f, -0.740949f, -0.757207f, -0.773008f, -0.788344f, -0.803206f, -0.817583f,
-0.831468f, -0.844852f, -0.857727f, -0.870085f, -0.881919f, -0.893223f, -0.903988f, -0.914208f,
-0.923878f, -0.932991f, -0.941543f, -0.949527f, -0.956939f, -0.963775f, -0.970030f, -0.975701f,
-0.980785f, -0.985277f, -0.989176f, -0.992479f, -0.995184f, -0.997290f, -0.998795f, -0.999699f,
-1.000000f, -0.999699f, -0.998796f, -0.997291f, -0.995185f, -0.992480f, -0.989177f, -0.985278f,
-0.980786f, -0.975703f, -0.970032f, -0.963777f, -0.956942f, -0.949530f, -0.941545f, -0.932994f,
-0.923881f, -0.914212f, -0.903991f, -0.893226f, -0.881923f, -0.870089f, -0.857731f, -0.844856f,
-0.831472f, -0.817587f, -0.803210f, -0.788349f, -0.773013f, -0.757212f, -0.740954f, -0.724250f,
-0.707110f, -0.689544f, -0.671562f, -0.653176f, -0.634397f, -0.615235f, -0.595703f, -0.575812f,
-0.555574f, -0.535002f, -0.514107f, -0.492903f, -0.471401f, -0.449616f, -0.427560f, -0.405246f,
-0.382688f, -0.359900f, -0.336895f, -0.313687f, -0.290289f, -0.266717f, -0.242985f, -0.219106f,
-0.195095f, -0.170967f, -0.146735f, -0.122416f, -0.098022f, -0.073570f, -0.049073f, -0.024546f};

// Supplies the font, the two-sprite sets and the log helpers that the drawing tests share. The
// draw action must exist when AfterAction runs, because the font is set on it there.
class SpriteFixture : public XsoglRecordingFixture
{
protected:
    SpriteFixture() : XsoglRecordingFixture({.nImageUnits = 8}) {}
    void AfterAction() override
    {
        // Two frames: frame 0 at (0, 0) sized (0.5, 0.25), frame 1 at
        // (0.5, 0.25) sized (0.25, 0.5).
        m_pFont = Make<XTexFont>();
        // Coordinates and sizes pair up by index. Frame 1 therefore spans 0.5 to 0.75 across and
        // 0.25 to 0.75 down, and its unequal sides would show up swapped axes.
        Fill<XCoord2f>(m_pFont, &XTexFont::m_CharCoords, {XCoord2f{0, 0}, XCoord2f{0.5f, 0.25f}});
        Fill<XVector2f>(m_pFont, &XTexFont::m_CharSizes, {XVector2f{0.5f, 0.25f}, XVector2f{0.25f, 0.5f}});
        m_pDraw->SetFont(m_pFont);
    }
    void BeforeRelease() override { m_pDraw->SetFont(nullptr); }

    // Two sprites at (10, 20, 3) and (-1, -2, 5) with frames 0 and 1.
    template <class T = XSpriteSet>
    T* TwoSprites()
    {
        // The fields are named through XSpriteSet, so T must be that class or one derived from it.
        // No size is given, and the sprites are then drawn with half extents of 1: the one at (-1,
        // -2, 5) has its first corner at (-2, -3, 5).
        auto* pSet = Make<T>();
        Fill<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, {uint8_t{0}, uint8_t{1}});
        Fill<XCoord3f>(pSet, &XSpriteSet::m_Position, {XCoord3f{10, 20, 3}, XCoord3f{-1, -2, 5}});
        return pSet;
    }

    // Draws in a fresh frame; the stream base is where the drawer wrote,
    // since it leaves the offset at 0.
    const uint8_t* Draw(XContainer* pSet)
    {
        // Begin comes first so that the set is written from offset 0. The next Draw writes there
        // again, so a test has to read its vertices before drawing anything else.
        m_pDraw->Begin(nullptr);
        // Sets that are refused also go through here: Apply returns S_OK for them too, and the
        // refusal shows in the reports and in the missing draw call.
        EXPECT_EQ(m_pDraw->Apply(pSet), S_OK);
        EXPECT_EQ(m_pDraw->GetStreamOffset(), 0u);
        // Asking for 0 bytes reserves nothing and just yields the current write position, which is
        // the base because the offset is 0.
        return static_cast<const uint8_t*>(m_pDraw->AllocateStream(0));
    }

    static std::vector<uint32_t> Called()
    {
        // Keeps the order of the calls, so that tests can compare positions and not just counts.
        std::vector<uint32_t> ids;
        for (const XGlCall& call : XGlRecorder::Log())
            ids.push_back(call.uFunction);
        return ids;
    }
    static const XGlCall* Find(uint32_t uFunction)
    {
        // Gives the first match, or null if the function was not called. The pointer leads into
        // the recorder's log, so it has to be used before the log is cleared.
        for (const XGlCall& call : XGlRecorder::Log())
            if (call.uFunction == uFunction)
                return &call;
        return nullptr;
    }
    static std::vector<float> Floats(const uint8_t* p, size_t n)
    {
        std::vector<float> v(n);
        // Copies the bytes out rather than casting the pointer, which keeps clear of alignment and
        // aliasing rules. Nothing checks the length: n floats must lie within what the drawer
        // wrote.
        std::memcpy(v.data(), p, n * sizeof(float));
        return v;
    }

    XTexFont* m_pFont = nullptr;
};
} // namespace

TEST(SpriteAngles, TheSineTableMatchesAnIndependentSinglePrecisionComputation)
{
    const float* pTable = XOglSpriteSineTable();
    // Compared exactly, without a tolerance, so an entry that is off by its last bit fails.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(pTable[i], c_ExpectedSines[i]) << "entry " << i;
    EXPECT_EQ(pTable[64], 1.0f);
    // The half turn is not quite zero because the table is built with 3.14159, which falls short
    // of pi by about 0.0000027; that rounds to 0.000003 at six decimals. The same shortfall makes
    // the neighbours 127 and 129 differ in size, 0.024544 against 0.024539.
    EXPECT_EQ(pTable[128], 0.000003f);
    EXPECT_EQ(pTable[127], 0.024544f);
    EXPECT_EQ(pTable[129], -0.024539f);
    EXPECT_EQ(pTable[192], -1.0f);
}

TEST(SpriteAngles, RotationsIndexTheTableByTruncation)
{
    const struct
    {
        float fRotation;
        // The index is the rotation times 256 / (2 pi), cut toward zero and wrapped into 0 to 255.
        // For -0.1 the product is -4.07, which is cut to -4 and wraps to 252; rounding down would
        // give -5 and 251.
        uint32_t uIndex;
    } cases[] = {
        {0.0f, 0},
        {0.1f, 4},                        // 4.07 truncated
        {1.5707964f, 64},                 // a quarter turn
        {6.2831855f, 0},                  // a full turn lands on 256
        {-0.1f, 252},                     // -4 from the end
        {std::nanf(""), 0},               // not a number counts as none
        {INFINITY, 0},
        {-INFINITY, 0},
        {1e30f, 0},                       // past the 64-bit range
    };
    for (const auto& c : cases)
        EXPECT_EQ(XOglSpriteAngleIndex(c.fRotation), c.uIndex) << c.fRotation;
}

TEST_F(SpriteFixture, SpritesWithTheirOwnColoursAreQuadsFromTheStreamBuffer)
{
    XSpriteSet* pSet = TwoSprites();
    // A size is a half extent, measured from the centre: (2, 1) about (10, 20) gives x from 8 to
    // 12 and y from 19 to 21. One entry serves the whole set.
    Fill<XVector2f>(pSet, &XSpriteSet::m_Size, {XVector2f{2, 1}});
    Fill<XColor4ub>(pSet, &XSpriteSet::m_Color, {XColor4ub{1, 2, 3, 4}, XColor4ub{5, 6, 7, 8}});
    // The stream holds three blocks in a row: 48 bytes of positions per sprite (4 corners of 3
    // floats), 32 of texture coordinates (4 of 2 floats) and 16 of colours (4 of 4 bytes). With
    // two sprites they start at 0, 96 and 160.
    const uint8_t* pBase = Draw(pSet);

    // Positions of both sprites, the one size for both.
    EXPECT_EQ(Floats(pBase, 24), (std::vector<float>{8, 19, 3, 12, 19, 3, 12, 21, 3, 8, 21, 3,     //
                                                     -3, -3, 5, 1, -3, 5, 1, -1, 5, -3, -1, 5})); //
    // Coordinates after 2 x 48 bytes of positions.
    EXPECT_EQ(Floats(pBase + 96, 16), (std::vector<float>{0, 0, 0.5f, 0, 0.5f, 0.25f, 0, 0.25f,        //
                                                          0.5f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.5f, 0.75f}));
    // Colours after 2 x 32 bytes of coordinates, each four times.
    const uint8_t* pColours = pBase + 160;
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(std::vector<uint8_t>(pColours + v * 4, pColours + v * 4 + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(std::vector<uint8_t>(pColours + 16 + v * 4, pColours + 20 + v * 4),
                  (std::vector<uint8_t>{5, 6, 7, 8}));
    }

    const std::vector<uint32_t> calls = Called();
    // An id that is not in the log gives the length of the log, so a missing pointer call fails
    // the comparison in which it stands on the left. A missing draw would pass here and is caught
    // by the call count below.
    const auto At = [&](uint32_t id) { return std::find(calls.begin(), calls.end(), id) - calls.begin(); };
    EXPECT_LT(At(kGl_ColorPointer), At(kGl_TexCoordPointer));
    EXPECT_LT(At(kGl_TexCoordPointer), At(kGl_VertexPointer));
    EXPECT_LT(At(kGl_VertexPointer), At(kGl_DrawArrays));
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    const XGlCall* pDraw = Find(kGl_DrawArrays);
    ASSERT_NE(pDraw, nullptr);
    EXPECT_EQ(pDraw->anArgs[0], GL_QUADS);
    EXPECT_EQ(pDraw->anArgs[1], 0);
    // Argument 2 of glDrawArrays is the vertex count: 2 sprites of 4 corners.
    EXPECT_EQ(pDraw->anArgs[2], 8);
    EXPECT_EQ(Find(kGl_ColorPointer)->anArgs[1], GL_UNSIGNED_BYTE);
    // Each quad counts as two triangles.
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 4u);
    // The arrays were on for the draw; vertex and coordinate arrays are
    // wanted off afterwards and the current colour is white again.
    EXPECT_EQ(m_State.m_ApiArrays[kXglColorArray], 1);
    EXPECT_EQ(m_State.m_ApiArrays[kXglVertexArray], 1);
    // Switching off is only a request at this point: m_ApiArrays still reads 1 from the draw while
    // m_WantedArrays is already 0.
    EXPECT_EQ(m_State.m_WantedArrays[kXglVertexArray], 0);
    EXPECT_EQ(m_State.m_WantedUnits[0] & kXglUnitTexCoords, 0);
    EXPECT_EQ(m_State.m_Color[0], 1.0f);
}

TEST_F(SpriteFixture, OneColourIsTheCurrentColourAndPerSpriteSizesAreRead)
{
    XSpriteSet* pSet = TwoSprites();
    // With as many sizes as sprites each one takes its own: the second sprite at (-1, -2) with (3,
    // 4) starts at -1 - 3 = -4 and -2 - 4 = -6.
    Fill<XVector2f>(pSet, &XSpriteSet::m_Size, {XVector2f{1, 1}, XVector2f{3, 4}});
    // A single colour for several sprites needs no colour array and goes out as the current
    // colour. Its bytes are scaled by 1/255, so 51 becomes 0.2.
    Fill<XColor4ub>(pSet, &XSpriteSet::m_Color, {XColor4ub{255, 0, 51, 255}});
    const uint8_t* pBase = Draw(pSet);
    EXPECT_EQ(Floats(pBase + 48, 3), (std::vector<float>{-4, -6, 5})); // second sprite's first corner
    EXPECT_EQ(XGlRecorder::Calls(kGl_ColorPointer), 0u);
    EXPECT_EQ(m_State.m_ApiArrays[kXglColorArray], 0);
    EXPECT_FLOAT_EQ(m_State.m_ApiColor[0], 1.0f);
    EXPECT_FLOAT_EQ(m_State.m_ApiColor[1], 0.0f);
    EXPECT_FLOAT_EQ(m_State.m_ApiColor[2], 0.2f);
}

TEST_F(SpriteFixture, RotationsTurnTheCornersAndNonFiniteOnesCountAsNone)
{
    XSpriteSet* pSet = Make<XSpriteSet>();
    Fill<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, {uint8_t{0}, uint8_t{0}, uint8_t{0}});
    Fill<XCoord3f>(pSet, &XSpriteSet::m_Position, {XCoord3f{0, 0, 0}, XCoord3f{0, 0, 0}, XCoord3f{0, 0, 0}});
    // Unlike sizes and colours, rotations must match the number of sprites, so all three are
    // given. The shared centre at the origin leaves the bare corner offsets in the stream.
    Fill<float>(pSet, &XSpriteSet::m_Rotation, {1.5707964f, std::nanf(""), INFINITY});
    Fill<XVector2f>(pSet, &XSpriteSet::m_Size, {XVector2f{2, 1}});
    const uint8_t* pBase = Draw(pSet);
    // A quarter turn: sin 1, cos 0.000003; c0 (-2, -1) -> (-2 cos - sin, 2 sin - cos).
    const std::vector<float> turned = Floats(pBase, 3);
    // The cosine is the sine a quarter turn further on, here entry 128, and so 0.000003 rather
    // than 0. The corner lands at (-1.000006, 1.999997).
    EXPECT_FLOAT_EQ(turned[0], -2 * 0.000003f - 1);
    EXPECT_FLOAT_EQ(turned[1], 2 - 0.000003f);
    // These corners can be compared exactly: index 0 has a sine of 0 and a cosine, entry 64, of
    // exactly 1.
    const std::vector<float> flat = {-2, -1, 0, 2, -1, 0, 2, 1, 0, -2, 1, 0};
    EXPECT_EQ(Floats(pBase + 48, 12), flat);
    EXPECT_EQ(Floats(pBase + 96, 12), flat);
}

TEST_F(SpriteFixture, SkippedSpritesLeaveNoGapsAndNothingDrawnIssuesNoDraw)
{
    // Frame 7 is past the font's two frames: skipped like a disabled sprite.
    XSpriteSet* pSet = TwoSprites();
    Fill<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, {uint8_t{7}, uint8_t{1}});
    const uint8_t* pBase = Draw(pSet);
    ASSERT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    // Four vertices, not eight: the skipped sprite is left out of the count as well as out of the
    // stream.
    EXPECT_EQ(Find(kGl_DrawArrays)->anArgs[2], 4);
    // The second sprite stands at the very start of the stream and not 48 bytes in, where it would
    // be if the skipped one kept its slot.
    EXPECT_EQ(Floats(pBase, 3), (std::vector<float>{-2, -3, 5}));

    XGlRecorder::ClearCounts();
    // Both frames are valid again, so the disabled flags alone account for the empty draw that
    // follows.
    Fill<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, {uint8_t{0}, uint8_t{1}});
    Fill<uint8_t>(pSet, &XSpriteSet::m_Enable, {uint8_t{0}, uint8_t{0}});
    Draw(pSet);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);
    // With nothing to draw the array pointers are not set either.
    EXPECT_EQ(XGlRecorder::Calls(kGl_VertexPointer), 0u);
    // The first draw of this test counted two triangles, so 0 also shows that the count starts
    // afresh with the new frame.
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 0u);
}

TEST_F(SpriteFixture, ArraysThatDoNotHoldTogetherAreReportedAndNotDrawn)
{
    const struct
    {
        const char* pszCase;
        // Captureless lambdas convert to plain function pointers. Each one spoils a single array
        // of a set that is otherwise sound.
        void (*pfnBreak)(XSpriteSet*);
        // Part of the reported condition, which tells the cases apart: a report about some other
        // array would not match.
        const char* pszReport;
    } cases[] = {
        {"one position short", [](XSpriteSet* p) { Fill<XCoord3f>(p, &XSpriteSet::m_Position, {XCoord3f{}}); },
         "nDummy == nCount"},
        {"one rotation for two", [](XSpriteSet* p) { Fill<float>(p, &XSpriteSet::m_Rotation, {1.0f}); },
         "nRotCount == 0"},
        {"three sizes for two",
         [](XSpriteSet* p) { Fill<XVector2f>(p, &XSpriteSet::m_Size, {XVector2f{}, XVector2f{}, XVector2f{}}); },
         "nSizeCount == 0"},
        {"three colours for two",
         [](XSpriteSet* p) { Fill<XColor4ub>(p, &XSpriteSet::m_Color, {XColor4ub{}, XColor4ub{}, XColor4ub{}}); },
         "nColorCount == 0"},
        {"one enable for two", [](XSpriteSet* p) { Fill<uint8_t>(p, &XSpriteSet::m_Enable, {uint8_t{1}}); },
         "nEnableCount == 0"},
    };
    for (const auto& c : cases)
    {
        // A new set for each case keeps the damage of one from carrying over into the next.
        XSpriteSet* pSet = TwoSprites();
        c.pfnBreak(pSet);
        // Made after the set has been built and broken, so that it catches what the draw itself
        // reports.
        AssertCatcher asserts;
        XGlRecorder::ClearCounts();
        Draw(pSet);
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u) << c.pszCase;
        EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszCase;
    }
}

TEST_F(SpriteFixture, ASetLargerThanTheStreamBufferIsReportedAndNotDrawn)
{
    // Two sprites without colours need 2 x 48 + 2 x 32 = 160 bytes. The 96 bytes of positions
    // would fit in 128, but the whole set does not.
    m_pDraw->SetStreamBufferSize(128); // set before the first Begin
    AssertCatcher asserts;
    Draw(TwoSprites());
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);
    EXPECT_TRUE(asserts.Saw("m_nStreamBufferBaseOffset < m_nStreamBufferSize"));
    // The refused request has not moved the offset.
    EXPECT_EQ(m_pDraw->GetStreamOffset(), 0u);
}

TEST_F(SpriteFixture, PlaneAlignedSpritesUseTheirAxesAndBillboardsDrawInEyeSpace)
{
    auto* pPlane = TwoSprites<XPlaneAlignedSpriteSet>();
    // The corners are the centre plus or minus these axes, scaled by the half extents. With x
    // along +z, the first corner is (10, 20 - 1, 3 - 1) and the second (10, 20 - 1, 3 + 1).
    pPlane->m_PlaneXAxis = XVector3f{0, 0, 1};
    pPlane->m_PlaneYAxis = XVector3f{0, 1, 0};
    const uint8_t* pBase = Draw(pPlane);
    EXPECT_EQ(Floats(pBase, 6), (std::vector<float>{10, 19, 2, 10, 19, 4}));
    // Plane-aligned sprites are drawn under the matrix already loaded.
    EXPECT_EQ(XGlRecorder::Calls(kGl_LoadIdentity), 0u);

    // The recording table leaves the read matrix as it was: identity.
    XGlRecorder::ClearCounts();
    pBase = Draw(TwoSprites<XBillboardSpriteSet>());
    // With an identity matrix the eye-space centre equals the given one, so the corner is simply
    // (10 - 1, 20 - 1, 3).
    EXPECT_EQ(Floats(pBase, 3), (std::vector<float>{9, 19, 3}));
    const std::vector<uint32_t> calls = Called();
    // This relies on ClearCounts having emptied the log too: otherwise the search would find the
    // draw of the plane-aligned set first and the order would fail.
    const auto At = [&](uint32_t id) { return std::find(calls.begin(), calls.end(), id) - calls.begin(); };
    // The matrix has to be read before the identity replaces it, and is loaded back once the quads
    // are drawn, so that later draws find it as it was.
    EXPECT_LT(At(kGl_GetFloatv), At(kGl_LoadIdentity));
    EXPECT_LT(At(kGl_LoadIdentity), At(kGl_DrawArrays));
    EXPECT_LT(At(kGl_DrawArrays), At(kGl_LoadMatrixf));
}

TEST_F(SpriteFixture, ParticleColoursComeFromColourAndAlphaArrays)
{
    auto* pSet = Make<XParticleSet>();
    // The fourth component is the half extent in both directions: (1, 2, 3) with 0.5 starts at
    // (0.5, 1.5, 3).
    Fill<XCoord4f>(pSet, &XParticleSet::m_PositionSize, {XCoord4f{1, 2, 3, 0.5f}, XCoord4f{0, 0, 0, 2}});
    Fill<float>(pSet, &XParticleSet::m_Frame, {1.9f, 257.0f}); // 1, and 257 & 255 = 1
    // White particles, each with its own alpha.
    Fill<float>(pSet, &XParticleSet::m_Alpha, {0.5f, 1.0f});
    const uint8_t* pBase = Draw(pSet);
    EXPECT_EQ(Floats(pBase, 3), (std::vector<float>{0.5f, 1.5f, 3}));
    // Both frame numbers come to 1, so the coordinates of both particles, at 96 and 96 + 32, begin
    // at that frame's corner (0.5, 0.25).
    EXPECT_EQ(Floats(pBase + 96, 2), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(Floats(pBase + 128, 2), (std::vector<float>{0.5f, 0.25f}));
    // 0.5 x 255 = 127.5 is cut to 127, not rounded up to 128.
    EXPECT_EQ(std::vector<uint8_t>(pBase + 160, pBase + 164), (std::vector<uint8_t>{255, 255, 255, 127}));
    EXPECT_EQ(std::vector<uint8_t>(pBase + 176, pBase + 180), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Find(kGl_DrawArrays)->anArgs[2], 8);

    // One particle with one Color and one Alpha: the Color, its alpha too.
    auto* pOne = Make<XParticleSet>();
    Fill<XCoord4f>(pOne, &XParticleSet::m_PositionSize, {XCoord4f{0, 0, 0, 1}});
    Fill<XColor4f>(pOne, &XParticleSet::m_Color, {XColor4f{0.25f, 0.5f, 0.75f, 0.125f}});
    // This 0.9 must not show up: the colour's own alpha of 0.125 is the one sent.
    Fill<float>(pOne, &XParticleSet::m_Alpha, {0.9f});
    XGlRecorder::ClearCounts();
    Draw(pOne);
    EXPECT_EQ(XGlRecorder::Calls(kGl_ColorPointer), 0u);
    EXPECT_EQ(std::vector<float>(m_State.m_ApiColor, m_State.m_ApiColor + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.125f}));
}

TEST_F(SpriteFixture, ParticleSetsWithOneColourAreReportedButDrawnInIt)
{
    // One Color for three particles reads nothing past the array: drawn in it.
    auto* pSet = Make<XParticleSet>();
    // No frame numbers are given, and the particles are drawn all the same.
    Fill<XCoord4f>(pSet, &XParticleSet::m_PositionSize,
                   {XCoord4f{0, 0, 0, 1}, XCoord4f{1, 1, 1, 1}, XCoord4f{2, 2, 2, 1}});
    Fill<XColor4f>(pSet, &XParticleSet::m_Color, {XColor4f{0.25f, 0.5f, 0.75f, 1.0f}});
    {
        AssertCatcher asserts;
        Draw(pSet);
        EXPECT_TRUE(asserts.Saw("uColorCount == 0 || uColorCount == uCount"));
    }
    ASSERT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    // All three particles are drawn, 3 x 4 vertices, in spite of the report.
    EXPECT_EQ(Find(kGl_DrawArrays)->anArgs[2], 12);
    EXPECT_EQ(std::vector<float>(m_State.m_ApiColor, m_State.m_ApiColor + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // Two colours for three particles would be read past their end: refused.
    Fill<XColor4f>(pSet, &XParticleSet::m_Color, {XColor4f{1, 0, 0, 1}, XColor4f{0, 1, 0, 1}});
    XGlRecorder::ClearCounts();
    // A new catcher, since the first draw reported the same text: a match here can only come from
    // the second draw.
    AssertCatcher asserts;
    Draw(pSet);
    EXPECT_TRUE(asserts.Saw("uColorCount == 0 || uColorCount == uCount"));
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);
}

TEST_F(SpriteFixture, ParticleFramesPastTheFontAreReportedAndSkipped)
{
    auto* pSet = Make<XParticleSet>();
    Fill<XCoord4f>(pSet, &XParticleSet::m_PositionSize, {XCoord4f{0, 0, 0, 1}, XCoord4f{1, 1, 1, 1}});
    // Frame 5 is past the font's two frames, and frame 0 is valid. One bad particle does not stop
    // the rest of the set.
    Fill<float>(pSet, &XParticleSet::m_Frame, {5.0f, 0.0f});
    AssertCatcher asserts;
    Draw(pSet);
    EXPECT_TRUE(asserts.Saw("nFrameNum < nCharCount"));
    ASSERT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    EXPECT_EQ(Find(kGl_DrawArrays)->anArgs[2], 4);
}

namespace
{
// A two-page font: page 0 has one glyph at (0, 0) sized (0.5, 0.25), page 1
// one at (0.25, 0.5) sized (0.25, 0.25).
XMultiTexFont* TwoPageFont(std::vector<XContainer*>& owned)
{
    auto* pFont = XsoglNewCtr<XMultiTexFont>();
    // The font goes to the caller's list, which is to release it. The pages are not added there,
    // as the font is their holder.
    owned.push_back(pFont);
    const XCoord2f aCoords[] = {{0, 0}, {0.25f, 0.5f}};
    const XVector2f aSizes[] = {{0.5f, 0.25f}, {0.25f, 0.25f}};
    // Makes room for two page pointers and returns it for direct writing, so the pages are stored
    // without any further call on them.
    auto** ppPages = QorMFGetWritableData<IXSerializable*>(pFont, &XMultiTexFont::m_FontPages, nullptr, 2);
    for (int i = 0; i < 2; ++i)
    {
        auto* pPage = XsoglNewCtr<XMultiTexFontPage>();
        Fill<XCoord2f>(pPage, &XMultiTexFontPage::m_GlyphCoords, {aCoords[i]});
        Fill<XVector2f>(pPage, &XMultiTexFontPage::m_GlyphSizes, {aSizes[i]});
        ppPages[i] = pPage; // the list holds the reference
    }
    return pFont;
}
} // namespace

TEST_F(SpriteFixture, TextIsDrawnPageByPageWithFlippedCoordinatesAndGradients)
{
    // Replaces the two-frame font of the fixture, since this set looks its glyphs up by page.
    m_pDraw->SetFont(TwoPageFont(m_Owned));
    auto* pSet = Make<XMultiPageSpriteSet>();
    // Page 1 glyph, page 0 glyph, a page the font does not have, a glyph
    // past page 0's table.
    Fill<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber,
                   {uint16_t{0x0100}, uint16_t{0x0000}, uint16_t{0x0500}, uint16_t{0x0003}});
    // A frame number holds the page in its high byte and the glyph in its low byte: 0x0100 is
    // glyph 0 of page 1, and 0x0003 is glyph 3 of page 0, which has just one.
    Fill<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position,
                   {XCoord3f{1, 1, 0}, XCoord3f{2, 2, 0}, XCoord3f{3, 3, 0}, XCoord3f{4, 4, 0}});
    Fill<XColor4ub>(pSet, &XMultiPageSpriteSet::m_Color, {XColor4ub{10, 20, 30, 40}});
    // In this mode the sprite's own colour goes to the top corners and m_BottomColor to the bottom
    // ones. The corners then differ, so the colours are sent as an array even though the set has a
    // single one.
    pSet->m_eGradientSettings = kGradientTop;
    pSet->m_BottomColor = XColor4ub{1, 2, 3, 4};
    // Counts sprites of the set from 0, not glyphs of a page: sprite 0 stays plain and sprite 1 is
    // the first to get the gradient.
    pSet->m_uFirstGradientCharacter = 1;

    m_pDraw->Begin(nullptr);
    ASSERT_EQ(m_pDraw->Apply(pSet), S_OK);
    // Page 1 was drawn last, so 0 shows that the page is set back after the draw.
    EXPECT_EQ(m_pDraw->m_uFontPage, 0u);
    ASSERT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 2u); // one per page, the stray pages never drawn
    for (const XGlCall& call : XGlRecorder::Log())
        if (call.uFunction == kGl_DrawArrays)
        {
            EXPECT_EQ(call.anArgs[2], 4);
        }
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 4u);

    // The last page drawn is page 1: its one sprite (index 0) is before the
    // first gradient character, so the colour sits on all four corners.
    const uint8_t* pBase = static_cast<const uint8_t*>(m_pDraw->AllocateStream(0));
    EXPECT_EQ(Floats(pBase, 3), (std::vector<float>{0, 0, 0}));
    // The blocks are sized for the four sprites of the set, not for the one drawn, so coordinates
    // start at 192. The vertical coordinate is flipped: glyph 0.5 with height 0.25 runs from 1 -
    // 0.5 - 0.25 = 0.25 up to 0.5.
    EXPECT_EQ(Floats(pBase + 4 * 48, 8), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f}));
    const uint8_t* pColours = pBase + 4 * 48 + 4 * 32;
    EXPECT_EQ(std::vector<uint8_t>(pColours, pColours + 16),
              (std::vector<uint8_t>{10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40}));

    // Drawing page 0 alone shows the gradient: the glyph's top corners (the
    // two of greater y: text is laid out with y up) the colour, its bottom
    // corners BottomColor.
    Fill<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber,
                   {uint16_t{0x0500}, uint16_t{0x0000}, uint16_t{0x0500}, uint16_t{0x0500}});
    XGlRecorder::ClearCounts();
    m_pDraw->Begin(nullptr);
    ASSERT_EQ(m_pDraw->Apply(pSet), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    pBase = static_cast<const uint8_t*>(m_pDraw->AllocateStream(0));
    // The same flip on page 0: a glyph at 0 with height 0.25 runs from 0.75 to 1.
    EXPECT_EQ(Floats(pBase + 4 * 48, 8), (std::vector<float>{0, 0.75f, 0.5f, 0.75f, 0.5f, 1, 0, 1}));
    pColours = pBase + 4 * 48 + 4 * 32;
    // Top and bottom are told from the written positions, which keeps the check free of any
    // assumed corner order. The corners lie at y 1 and 3, either side of the centre.
    const std::vector<float> corners = Floats(pBase, 12);
    for (int v = 0; v < 4; ++v)
    {
        const bool bTop = corners[size_t(3 * v + 1)] > 2.0f; // the sprite stands at y 2
        EXPECT_EQ(std::vector<uint8_t>(pColours + 4 * v, pColours + 4 * v + 4),
                  bTop ? (std::vector<uint8_t>{10, 20, 30, 40}) : (std::vector<uint8_t>{1, 2, 3, 4}))
            << "corner " << v << " at y " << corners[size_t(3 * v + 1)];
    }

    // Both colours given: the top colour over the glyph's head, the bottom
    // colour at its foot, whatever the sprite's own colour.
    pSet->m_eGradientSettings = kGradientBoth;
    // Differs from the sprite's own colour (10, 20, 30, 40), so the check tells which of the two
    // was used at the top.
    pSet->m_TopColor = XColor4ub{200, 210, 220, 255};
    m_pDraw->Begin(nullptr);
    ASSERT_EQ(m_pDraw->Apply(pSet), S_OK);
    pBase = static_cast<const uint8_t*>(m_pDraw->AllocateStream(0));
    pColours = pBase + 4 * 48 + 4 * 32;
    const std::vector<float> both = Floats(pBase, 12);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(std::vector<uint8_t>(pColours + 4 * v, pColours + 4 * v + 4),
                  both[size_t(3 * v + 1)] > 2.0f ? (std::vector<uint8_t>{200, 210, 220, 255})
                                                 : (std::vector<uint8_t>{1, 2, 3, 4}))
            << "corner " << v;
}

// The game's text fonts are programmable ones: a text set drawn with one is
// drawn from its page's glyph tables, and telling the two kinds of
// multi-page font apart reports nothing.
TEST_F(SpriteFixture, TextWithAProgrammablePagedFontIsDrawnWithoutReports)
{
    auto* pFont = Make<XPsMultiTexFont>();
    auto* pPage = Make<XPsMultiTexFontPage>();
    // The same glyph as page 1 of TwoPageFont, so the coordinates expected below are the same too.
    Fill<XCoord2f>(pPage, &XPsMultiTexFontPage::m_GlyphCoords, {XCoord2f{0.25f, 0.5f}});
    Fill<XVector2f>(pPage, &XPsMultiTexFontPage::m_GlyphSizes, {XVector2f{0.25f, 0.25f}});
    QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages, pPage);
    m_pDraw->SetFont(pFont);
    auto* pSet = Make<XMultiPageSpriteSet>();
    Fill<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber, {uint16_t{0x0000}});
    Fill<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position, {XCoord3f{1, 1, 0}});
    AssertCatcher asserts;
    const uint8_t* pBase = Draw(pSet);
    // The count is tested before the first report is printed, as there is no element 0 to read
    // when nothing was reported.
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports()[0] : "");
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    // With one sprite in the set the positions take 4 x 12 bytes, and the coordinates follow
    // directly.
    EXPECT_EQ(Floats(pBase + 4 * 12, 8), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f}));
}

TEST_F(SpriteFixture, TextWithoutAFontOrWithAnUnknownGradientIsReported)
{
    auto* pSet = Make<XMultiPageSpriteSet>();
    Fill<uint16_t>(pSet, &XMultiPageSpriteSet::m_FrameNumber, {uint16_t{0}});
    Fill<XCoord3f>(pSet, &XMultiPageSpriteSet::m_Position, {XCoord3f{}});
    {
        // The fixture has set a font, so it has to be taken away first.
        m_pDraw->SetFont(nullptr);
        AssertCatcher asserts;
        m_pDraw->Begin(nullptr);
        // A missing font is not an error for the caller: Apply succeeds and the set is passed
        // over.
        EXPECT_EQ(m_pDraw->Apply(pSet), S_OK);
        EXPECT_TRUE(asserts.Saw("There is no active font!"));
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);
    }
    m_pDraw->SetFont(TwoPageFont(m_Owned));
    pSet->m_eGradientSettings = 4;
    // Made in a scope apart from the first catcher, after the font and the setting are in place.
    AssertCatcher asserts;
    m_pDraw->Begin(nullptr);
    EXPECT_EQ(m_pDraw->Apply(pSet), S_OK);
    EXPECT_TRUE(asserts.Saw("Unknown gradient setting"));
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u); // drawn without a gradient
    // The set has no colours, and the unknown setting adds none per corner, so no colour array is
    // needed.
    EXPECT_EQ(XGlRecorder::Calls(kGl_ColorPointer), 0u);
}
