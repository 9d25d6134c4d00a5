// The shading language front end: programs of the subset become GLSL that
// the reference compiler accepts, parameters resolve by path, and text
// outside the subset fails with a listing.
#include <gtest/gtest.h>

#include <string>

#include "platform/shader/XShaderTranslator.h"
#include "ShaderTestSupport.h"

namespace
{
// The identification-colour program the renderer carries (tabs included).
const char* const c_pszConstantColour =
    "struct v2p {\tfloat4 Position     : POSITION;};struct p2f{\tfloat4 Color : COLOR;};uniform float4 ConstantColor "
    "=float4(1,0,1,1);void main(in v2p IN , out p2f OUT ){\tfloat4 fragColour = ConstantColor;\tOUT.Color = "
    "fragColour;}";

// Vertex program that gathers constructs GLSL spells differently: mul with the vector on either
// side, an array with no size, C-style casts, a half literal and a scalar assigned to a vector.
// light.spotCosCutoff is declared but read nowhere, which the check of bReferenced relies on.
const char* const c_pszSkinned = R"(
struct VS_IN
{
    float4 Position : POSITION;
    float3 Normal : NORMAL;
    float4 Weights : BLENDWEIGHT;
    float4 Indices : BLENDINDICES;
    float2 TexCoord : TEXCOORD0;
};
struct VS_OUT
{
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
    float4 Colour : COLOR0;
};
struct Light { float4 diffuseColour; float4 position; float spotCosCutoff; };
uniform float4x3 skinMatrixs[];
uniform float4x4 xWorldViewProj;
uniform Light light;
static const float kScale = 2.0f;
float3 Skin(float4 p, float4 w, float4 i)
{
    float3 r = 0;
    r += w.x * mul(p, skinMatrixs[(int)i.x]);
    r += w.y * mul(p, skinMatrixs[(int)i.y]);
    return r;
}
VS_OUT vs(in VS_IN INvert)
{
    VS_OUT OUT;
    float3 pos = Skin(INvert.Position, INvert.Weights, INvert.Indices);
    OUT.Position = mul(xWorldViewProj, float4(pos, 1.0));
    OUT.TexCoord = INvert.TexCoord * kScale;
    float ndl = saturate(dot(normalize(INvert.Normal), light.position.xyz));
    OUT.Colour = lerp(float4(0, 0, 0, 1), light.diffuseColour, ndl);
    OUT.Colour.a = frac(rsqrt(4.0h));
    return OUT;
}
)";

// Fragment program with three samplers whose order matters, because the tests expect units 0, 1
// and 2 in that order. The factor 0.5 stands only in the _ATI branch, so its presence in the
// output tells which branch was taken.
const char* const c_pszTextured = R"(
sampler2D baseMap;
samplerCUBE envMap;
uniform sampler2D shadowMap : TEXUNIT2;
uniform float4 tint = float4(1, 1, 1, 1);
float4 main(float2 uv : TEXCOORD0, float3 dir : TEXCOORD1, float4 proj : TEXCOORD2, float4 colour : COLOR0) : COLOR
{
#ifdef _ATI
    float4 c = tex2D(baseMap, uv) * 0.5;
#else
    float4 c = tex2D(baseMap, uv);
#endif
    c.rgb += texCUBE(envMap, dir).rgb * (float3)tint;
    c *= tex2Dproj(shadowMap, proj).r;
    float4 input = c * colour;
    return input;
}
)";

// Runs both stages in the constructor and keeps the translator, so a test can still read the
// listing or resolve parameters afterwards. bOk ends up true only if both stages succeed.
struct Translated
{
    XShaderTranslator t;
    bool bOk = false;
    std::string strGlsl;
    Translated(const char* pszSource, const char* pszEntry, bool bFragment, const char* const* ppszOptions = nullptr)
    {
        bOk = t.Parse(pszSource, pszEntry, bFragment, ppszOptions);
        // After a failed parse Translate is not called, so strGlsl stays empty and the listing is
        // the one Parse left.
        if (bOk)
            bOk = t.Translate(strGlsl);
    }
};
} // namespace

TEST(XShaderTranslator, ProgramsOfTheSubsetBecomeValidGlsl)
{
    // The list carries no count; nullptr ends it. -O3 defines no macro the program tests, yet
    // parsing has to succeed with it present.
    const char* const apszAti[] = {"-D_ATI", "-O3", nullptr};
    struct Case
    {
        const char* pszName;
        const char* pszSource;
        const char* pszEntry;
        bool bFragment;
        const char* const* ppszOptions;
        // 0 means the program has no unsized array; any other value is the element count given to
        // skinMatrixs before translation.
        int32_t nSkinMatrices;
    } aCases[] = {
        {"constant colour", c_pszConstantColour, "main", true, nullptr, 0},
        {"skinned", c_pszSkinned, "vs", false, nullptr, 30},
        {"textured", c_pszTextured, "main", true, nullptr, 0},
        {"textured for ATI", c_pszTextured, "main", true, apszAti, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XShaderTranslator t;
        ASSERT_TRUE(t.Parse(c.pszSource, c.pszEntry, c.bFragment, c.ppszOptions)) << t.GetListing();
        if (c.nSkinMatrices)
        {
            XShaderParameterInfo info;
            ASSERT_TRUE(t.Resolve("skinMatrixs", info));
            // The size has to be set between the two stages: Resolve needs the parsed declarations
            // to supply uRoot, and Translate refuses an array that still has no size.
            ASSERT_TRUE(t.SetArraySize(info.uRoot, c.nSkinMatrices));
        }
        std::string strGlsl;
        ASSERT_TRUE(t.Translate(strGlsl)) << t.GetListing();
        // Success alone is not enough: an accepted program must leave no message at all in the
        // listing.
        EXPECT_EQ(t.GetListing(), "");
        QOR_EXPECT_VALID_GLSL(strGlsl, c.bFragment);
    }
}

TEST(XShaderTranslator, RewritesWhatGlslSaysDifferently)
{
    XShaderTranslator t;
    ASSERT_TRUE(t.Parse(c_pszSkinned, "vs", false, nullptr)) << t.GetListing();
    XShaderParameterInfo info;
    ASSERT_TRUE(t.Resolve("skinMatrixs", info));
    std::string strGlsl;
    // An array without size cannot be written until it is given one.
    EXPECT_FALSE(t.Translate(strGlsl));
    EXPECT_NE(t.GetListing().find("skinMatrixs"), std::string::npos);
    XShaderTranslator sized;
    ASSERT_TRUE(sized.Parse(c_pszSkinned, "vs", false, nullptr));
    // uRoot was resolved on the other translator. It can be used here because both parsed the same
    // source with the same entry, so it denotes the same declaration.
    ASSERT_TRUE(sized.SetArraySize(info.uRoot, 30));
    ASSERT_TRUE(sized.Translate(strGlsl)) << sized.GetListing();
    // The operands of mul swap because the matrix changes its reading. float4x3 has 4 rows and 3
    // columns, so mul(p, M) takes a row of 4 and gives 3 values. GLSL's mat4x3 has 4 columns of 3
    // rows, and M * p gives the same 3 values only with the matrix on the left. By the same rule
    // mul(xWorldViewProj, v) becomes v * xWorldViewProj. The spaces in the expected parts are
    // significant, since find compares them exactly.
    for (const char* pszPart :
         {"uniform mat4x3 skinMatrixs[30];", "((skinMatrixs [ int(i . x) ]) * (p))", "((vec4 ( pos , 1.0 )) * (xWorldViewProj))",
          "clamp(", "mix (", "fract (", "inversesqrt (", "vec3 r = vec3(0)", "qor_entry(", "gl_Position = ",
          "gl_TexCoord[0] = vec4(", "= gl_MultiTexCoord0.xy;", "attribute vec4 qor_a1;", "const float kScale = 2.0;"})
        EXPECT_NE(strGlsl.find(pszPart), std::string::npos) << pszPart << "\n" << strGlsl;
    // The non-conventional inputs become attributes in declaration order.
    ASSERT_EQ(sized.GetGenericAttributes().size(), 2u);
    // Numbering starts at 1: Weights gets 1 and Indices gets 2. Position, Normal and TexCoord take
    // no number, which is why the list holds two entries for five inputs.
    EXPECT_EQ(sized.GetGenericAttributes()[0].second, 1u);
    EXPECT_EQ(sized.GetGenericAttributes()[1].second, 2u);

    Translated textured(c_pszTextured, "main", true);
    ASSERT_TRUE(textured.bOk) << textured.t.GetListing();
    for (const char* pszPart : {"texture2D (", "textureCube (", "texture2DProj (", "vec3(tint)", "uniform vec4 tint = vec4 (",
                                "gl_FragData[0] = qor_ret;", "= gl_TexCoord[0].xy;"})
        EXPECT_NE(textured.strGlsl.find(pszPart), std::string::npos) << pszPart << "\n" << textured.strGlsl;
    // "input" is a reserved GLSL word: it is renamed.
    EXPECT_EQ(textured.strGlsl.find(" input "), std::string::npos);
    // Options define macros.
    const char* const apszAti[] = {"-D_ATI", nullptr};
    Translated ati(c_pszTextured, "main", true, apszAti);
    ASSERT_TRUE(ati.bOk);
    // The pair of checks is needed: finding the factor with the option proves the branch was
    // taken, and its absence without the option proves the #else branch replaced it.
    EXPECT_NE(ati.strGlsl.find("* 0.5"), std::string::npos);
    EXPECT_EQ(textured.strGlsl.find("* 0.5"), std::string::npos);
    // strGlsl still holds the sized vertex program from above, hence false; the other two are
    // fragment programs.
    QOR_EXPECT_VALID_GLSL(strGlsl, false);
    QOR_EXPECT_VALID_GLSL(textured.strGlsl, true);
    QOR_EXPECT_VALID_GLSL(ati.strGlsl, true);
}

TEST(XShaderTranslator, ParametersResolveByPath)
{
    XShaderTranslator t;
    ASSERT_TRUE(t.Parse(c_pszSkinned, "vs", false, nullptr)) << t.GetListing();
    XShaderParameterInfo info;
    // An input path starts with the name of the entry function's parameter, not with its struct
    // type VS_IN.
    ASSERT_TRUE(t.Resolve("INvert.Position", info));
    EXPECT_EQ(info.eKind, XShaderParameterInfo::kInput);
    EXPECT_EQ(info.eSource, kShaderInputVertex);
    EXPECT_TRUE(info.bReferenced);
    ASSERT_TRUE(t.Resolve("INvert.TexCoord", info));
    EXPECT_EQ(info.eSource, kShaderInputTexCoord);
    EXPECT_EQ(info.uSourceIndex, 0u);
    ASSERT_TRUE(t.Resolve("INvert.Indices", info));
    EXPECT_EQ(info.eSource, kShaderInputGeneric);
    // The same number that GetGenericAttributes reports for this input, so a caller may bind by
    // either route.
    EXPECT_EQ(info.uSourceIndex, 2u);
    ASSERT_TRUE(t.Resolve("light.diffuseColour", info));
    EXPECT_EQ(info.strGlsl, "light.diffuseColour");
    EXPECT_EQ(info.type.uRows, 4);
    EXPECT_TRUE(info.bReferenced);
    // A member the code never reads is not referenced.
    ASSERT_TRUE(t.Resolve("light.spotCosCutoff", info));
    EXPECT_FALSE(info.bReferenced);
    ASSERT_TRUE(t.Resolve("skinMatrixs", info));
    // No size was set on this translator, so the array resolves but is flagged. The 4 rows and 3
    // columns follow the source's float4x3.
    EXPECT_TRUE(info.bUnsizedRoot);
    EXPECT_EQ(info.type.uRows, 4);
    EXPECT_EQ(info.type.uCols, 3);
    // A path must name a whole declared parameter or struct member. Refused here are empty or
    // unknown names, an empty step between dots, a component of a vector or matrix, an index on
    // something that is no array, an index that is no number, and a static constant, which is not
    // a parameter.
    for (const char* pszBad : {"", "nothing", "light.nothing", "light..x", "INvert.Position.x", "light[0]", "skinMatrixs[x]",
                               "xWorldViewProj.x", "kScale"})
        EXPECT_FALSE(t.Resolve(pszBad, info)) << pszBad;

    Translated textured(c_pszTextured, "main", true);
    ASSERT_TRUE(textured.bOk);
    // Expected unit of the next sampler; it rises by one per sampler in declaration order.
    // shadowMap's TEXUNIT2 agrees with its position, so both readings give 2.
    int32_t nUnit = 0;
    for (const char* pszSampler : {"baseMap", "envMap", "shadowMap"})
    {
        ASSERT_TRUE(textured.t.Resolve(pszSampler, info)) << pszSampler;
        EXPECT_EQ(info.nSamplerUnit, nUnit++) << pszSampler;
    }
}

TEST(XShaderTranslator, TextOutsideTheSubsetFailsWithAListing)
{
    // pszExpected is a fragment of the listing, so the text around it may vary. The last case is a
    // macro chain that doubles at each of its 16 levels: A becomes 2 B, then 4 C, and finally
    // 65536 Q for each A in the body. Expansion therefore has to be limited by its output, as the
    // source itself is short.
    struct Case
    {
        const char* pszSource;
        const char* pszEntry;
        const char* pszExpected;
    } aCases[] = {
        {"float4 main() : COLOR { return 1; }", "vs", "entry function 'vs' not found"},
        {"unknown4 x; float4 main() : COLOR { return 0; }", "main", "unknown type"},
        {"float4 main() : COLOR { return float4(1,0,0,1); ", "main", "function body without end"},
        {"#define F(x) x\nfloat4 main() : COLOR { return 0; }", "main", "macros with arguments"},
        {"#include \"x.h\"\nfloat4 main() : COLOR { return 0; }", "main", "unsupported directive"},
        {"#if 1\nfloat4 main() : COLOR { return 0; }", "main", "#if without #endif"},
        {"float4 main() : COLOR { return 0; } @", "main", "unexpected character"},
        {"float4 main(float4 p : BOGUS) : COLOR { return p; }", "main", "no input BOGUS"},
        {"float4 main() : SOMEWHERE { return 0; }", "main", "no output"},
        {"uniform float a[99999]; float4 main() : COLOR { return 0; }", "main", "bad array size"},
        {"float4 main() : COLOR { return mul(1); }", "main", "mul takes two arguments"},
        {"#define A B B\n#define B C C\n#define C D D\n#define D E E\n#define E F F\n#define F G G\n#define G H H\n"
         "#define H I I\n#define I J J\n#define J K K\n#define K L L\n#define L M M\n#define M N N\n#define N O O\n"
         "#define O P P\n#define P Q Q\nfloat4 main() : COLOR { A A A A A A A A A; }",
         "main", "too long"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszSource);
        Translated t(c.pszSource, c.pszEntry, true);
        EXPECT_FALSE(t.bOk);
        // Either stage may reject the text; the listing must name the reason whichever one did.
        EXPECT_NE(t.t.GetListing().find(c.pszExpected), std::string::npos) << t.t.GetListing();
        EXPECT_NE(t.t.GetListing().find("error"), std::string::npos);
    }
    // Nesting is bounded.
    std::string strDeep = "float4 main() : COLOR { return ";
    for (int k = 0; k < 200; ++k)
        strDeep += "saturate(";
    strDeep += "1";
    // The 200 brackets are closed again, so the program is well formed and depth is the only
    // ground for refusal.
    strDeep += std::string(200, ')') + "; }";
    Translated deep(strDeep.c_str(), "main", true);
    EXPECT_FALSE(deep.bOk);
    EXPECT_NE(deep.t.GetListing().find("nested too deep"), std::string::npos);
    // So is the length.
    const std::string strHuge(XShaderTranslator::kMaxSourceBytes + 1, ' ');
    // One byte past the limit. The text is all spaces and has no main, so the expected message
    // also shows that length is judged before the entry is looked up.
    Translated huge(strHuge.c_str(), "main", true);
    EXPECT_FALSE(huge.bOk);
    EXPECT_NE(huge.t.GetListing().find("too long"), std::string::npos);
}
