// The theme's sky: the background mesh's backdrop drawn by a program of its
// own instead of two vertex colours over a rectangle kilometres high (whose
// view showed one flat colour). The colour grades from the theme's
// horizon colour at the water's height to its upper colour high above the
// land, and soft clouds drift across it from a tiling picture of our own
// noise, thinning towards the horizon. And the theme's sea: the water
// mesh's surface, a wide plane at the water's height that runs from behind
// the land to past the camera, so that it stands in front of the land's
// foot, with a swell, ripples and the sky's light on it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qordatagen/DataGen.h"
#include "qordatagen/Pictures.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XColor.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace DataGen
{
namespace
{
// The corners carry their own world place as texture coordinates, so the
// fragment program grades and tiles in world units.
const char c_szSkyVert[] = R"(struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD1; };
struct V2P { float4 Position : POSITION; float2 at : TEXCOORD0; };
uniform float4x4 xWorldViewProjection;
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = mul(xWorldViewProjection, float4(INvert.Position.x, INvert.Position.y, INvert.Position.z, 1.0));
    OUT.at = INvert.TexCoord1;
}
)";

// The grade runs over 1400 units from 300 below the water's height (what a
// camera far back sees of the backdrop behind the land), the clouds' tile
// is 1200 by 400 units and they fade out below 100 units.
const char c_szSkyFrag[] = R"(struct V2P { float4 Position : POSITION; float2 at : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D PictureMap;
uniform float4 TopColour;
uniform float4 BottomColour;
void main(in V2P IN, out p2f OUT)
{
    float t = saturate((IN.at.y + 300.0) / 1400.0);
    float3 sky = lerp(BottomColour.xyz, TopColour.xyz, sqrt(t));
    float4 cloud = tex2D(PictureMap, float2(IN.at.x / 1200.0, IN.at.y / 400.0));
    float fade = saturate((IN.at.y - 100.0) / 300.0);
    OUT.Color = float4(lerp(sky, cloud.xyz, cloud.w * fade), 1.0);
}
)";

// A flat picture on a rectangle of the front end (a "Square" with a
// "Picture"): the picture's own colours and alpha, blended over what lies
// behind.
const char c_szPictureVert[] = R"(struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD1; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
uniform float4x4 xWorldViewProjection;
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = mul(xWorldViewProjection, float4(INvert.Position.x, INvert.Position.y, INvert.Position.z, 1.0));
    OUT.uv = INvert.TexCoord1;
}
)";

const char c_szPictureFrag[] = R"(struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D PictureMap;
void main(in V2P IN, out p2f OUT)
{
    OUT.Color = tex2D(PictureMap, IN.uv);
}
)";

// The sea's plane lies at the mesh's height 0 (the mesh stands at the
// water level). The swell lifts the vertices a few units with the wave
// values the background turns each frame, so the line where the water
// meets the land's face rolls; the corners' own place goes on for the
// ripples, and the place in the camera's space and the mesh's axes there
// for the light.
const char c_szSeaVert[] = R"(struct VIN { float4 Position : POSITION; };
struct V2P { float4 Position : POSITION; float2 at : TEXCOORD0; float3 eye : TEXCOORD1; float3 up : TEXCOORD2; float3 across : TEXCOORD3; float3 along : TEXCOORD4; };
uniform float4x4 xWorldViewProjection;
uniform float4x4 xWorldView;
uniform float4 WatershaderwaveinfoX;
uniform float4 WatershaderwaveinfoZ;
void vs(in VIN INvert, out V2P OUT)
{
    float x = INvert.Position.x;
    float z = INvert.Position.z;
    float y = 2.0 * sin(x * WatershaderwaveinfoX.x * 0.5 + WatershaderwaveinfoX.y) + 1.2 * sin(x * WatershaderwaveinfoX.z * 0.5 + z * 0.03 + WatershaderwaveinfoZ.w);
    float4 p = float4(x, y, z, 1.0);
    OUT.Position = mul(xWorldViewProjection, p);
    OUT.at = float2(x, z);
    OUT.eye = mul(xWorldView, p).xyz;
    OUT.up = mul(xWorldView, float4(0.0, 1.0, 0.0, 0.0)).xyz;
    OUT.across = mul(xWorldView, float4(1.0, 0.0, 0.0, 0.0)).xyz;
    OUT.along = mul(xWorldView, float4(0.0, 0.0, 1.0, 0.0)).xyz;
}
)";

// Two trains of ripples along the shore and two across it tilt the
// surface's normal; the water's own colour shows where the eye looks down
// into it and the sky's (low colour near the horizon, high colour above)
// where it skims the surface, never all of it, so the sea stays bluer and
// darker than the sky behind it; a ripple's crest catches a little light.
const char c_szSeaFrag[] = R"(struct V2P { float4 Position : POSITION; float2 at : TEXCOORD0; float3 eye : TEXCOORD1; float3 up : TEXCOORD2; float3 across : TEXCOORD3; float3 along : TEXCOORD4; };
struct p2f { float4 Color : COLOR; };
uniform float4 WatershaderwaveinfoX;
uniform float4 WatershaderwaveinfoZ;
uniform float4 WaterColour;
uniform float4 SkyLowColour;
uniform float4 SkyHighColour;
void main(in V2P IN, out p2f OUT)
{
    float4 X = WatershaderwaveinfoX;
    float4 Z = WatershaderwaveinfoZ;
    float ax = IN.at.x * X.x + X.y;
    float bx = IN.at.x * X.z + IN.at.y * 0.05 + X.w;
    float az = IN.at.y * Z.x + Z.y;
    float bz = (IN.at.x * 0.6 + IN.at.y) * Z.z + Z.w;
    float sx = 3.0 * X.x * cos(ax) + 2.0 * X.z * cos(bx) + 1.2 * Z.z * cos(bz);
    float sz = 3.0 * Z.x * cos(az) + 2.0 * Z.z * cos(bz) + 0.1 * cos(bx);
    float3 up = normalize(IN.up);
    float3 n = normalize(up - IN.across * sx - IN.along * sz);
    float3 v = normalize(IN.eye);
    float c = saturate(-dot(v, n));
    float f = 1.0 - c;
    float fres = f * f * f * f;
    float3 r = reflect(v, n);
    float3 sky = lerp(SkyLowColour.xyz, SkyHighColour.xyz, sqrt(saturate(dot(r, up))));
    float3 colour = lerp(WaterColour.xyz, sky, 0.15 + 0.45 * fres);
    float crest = sin(ax) + sin(az) + 0.6 * sin(bz);
    colour = colour + float3(0.16, 0.18, 0.18) * saturate(crest - 1.6);
    OUT.Color = float4(colour, 1.0);
}
)";

void StreamOf(XPsGeoSet* pGeo, const char* pszName, int32_t nDimensions, int32_t nUsage, const std::vector<float>& values)
{
    XPsVertexDataSet* pSet = QorCreateInstance<XPsVertexDataSet>();
    const uint32_t uBytes = static_cast<uint32_t>(values.size() * sizeof(float));
    std::memcpy(QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, uBytes), values.data(), uBytes);
    pSet->m_strPsParameterName = pszName;
    pSet->m_nDimensions = nDimensions;
    pSet->m_nFormat = 5126; // 32-bit float
    pSet->m_nElementCount = static_cast<int32_t>(values.size() / static_cast<size_t>(nDimensions));
    pSet->m_eUsageType = static_cast<PsVertexStreamUsageEnum>(nUsage);
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pSet);
}

double Smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

template <class T>
XUniformInstance* Uniform(const char* pszName)
{
    T* pUniform = QorCreateInstance<T>();
    pUniform->m_strName = pszName;
    XUniformInstance* pInstance = QorCreateInstance<XUniformInstance>();
    pInstance->SetContents(pUniform);
    return pInstance;
}

XPsProgReference* Program(const char* pszName, PsProgTypeEnum eType)
{
    XPsProgReference* pRef = QorCreateInstance<XPsProgReference>();
    pRef->m_strName = pszName;
    pRef->m_eType = eType;
    return pRef;
}

void Stream(XPsGeoSet* pGeo, const char* pszName, int32_t nDimensions, int32_t nUsage, const float* pValues)
{
    XPsVertexDataSet* pSet = QorCreateInstance<XPsVertexDataSet>();
    const uint32_t uBytes = 4u * static_cast<uint32_t>(nDimensions) * 4u;
    std::memcpy(QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, uBytes), pValues, uBytes);
    pSet->m_strPsParameterName = pszName;
    pSet->m_nDimensions = nDimensions;
    pSet->m_nFormat = 5126; // 32-bit float
    pSet->m_nElementCount = 4;
    pSet->m_eUsageType = static_cast<PsVertexStreamUsageEnum>(nUsage);
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pSet);
}
} // namespace

bool PaintClouds(Context&, Picture* pOut)
{
    // Puffs of noise above a threshold, white on top and greyer beneath
    // (the noise's own height stands in for the cloud's thickness).
    constexpr int32_t w = 512, h = 256;
    *pOut = Picture(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const double u = x / static_cast<double>(w), v = y / static_cast<double>(h);
            const double d = TiledNoise(u * 4.0, v * 2.0, 4, 5, 77u);
            const double dBelow = TiledNoise(u * 4.0, (v + 0.03) * 2.0, 4, 5, 77u);
            const double a = Smoothstep(0.5, 0.72, d) * 0.9;
            const double shade = 0.82 + 0.18 * std::clamp((d - dBelow) * 12.0 + 0.5, 0.0, 1.0);
            pOut->Blend(x, y, {shade, shade, std::min(1.0, shade * 1.03), 1.0}, a);
        }
    return true;
}

const std::vector<ShaderProgramText>& SkyPrograms()
{
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Sky.Vert", true, c_szSkyVert},
        {"Root.Sky.Frag", false, c_szSkyFrag},
        {"Root.Picture.Vert", true, c_szPictureVert},
        {"Root.Picture.Frag", false, c_szPictureFrag},
        {"Root.Sea.Vert", true, c_szSeaVert},
        {"Root.Sea.Frag", false, c_szSeaFrag},
    };
    return s_Programs;
}

XShape* NewSky(Context& context, float l, float r, float b, float t, float z, const XColor4ub& top,
               const XColor4ub& bottom)
{
    XPsTextureReference* pClouds = NewPictureTexture(context, "Clouds", "PictureMap", true);
    if (!pClouds)
        return nullptr;
    const float aPositions[12] = {l, b, z, r, b, z, r, t, z, l, t, z};
    const float aPlaces[8] = {l, b, r, b, r, t, l, t};
    XPsGeoSet* pGeo = QorCreateInstance<XPsGeoSet>();
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    const uint16_t aIndices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 6), aIndices, sizeof(aIndices));
    pGeo->m_eType = kPsGeoType_IndexedTriangles;
    pGeo->m_uPrimitiveCount = 2;
    pGeo->m_pIndexSet.Set(pIndex);
    Stream(pGeo, "INvert.Position", 3, 1, aPositions);
    Stream(pGeo, "INvert.TexCoord1", 2, 8, aPlaces);

    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = "Sky";
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Sky.Frag", kPsProgType_Frag));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Sky.Vert", kPsProgType_Vert));
    pShader->SetPrototype(pPrototype);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, Uniform<XUniformWorldViewProjectionMatrix>("xWorldViewProjection"));
    for (const auto& [pszName, c] : {std::pair{"TopColour", top}, std::pair{"BottomColour", bottom}})
    {
        XUniformInstance* pInstance = Uniform<XUniformVector4f>(pszName);
        const float af[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        static_cast<XUniformVector4f*>(pInstance->GetContents())->SetValue(af);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    }
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pClouds);
    XCullFace* pCull = QorCreateInstance<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pShader, pCull);

    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = "Backdrop";
    pShape->m_pGeometry.Set(pGeo);
    pShape->m_pShader.Set(pShader);
    pShape->m_Bounds.Set((l + r) / 2.0f, (b + t) / 2.0f, z, std::max(r - l, t - b));
    return pShape;
}

XShape* NewSea(Context&, float l, float r, float fBack, float fFront, const XColor4ub& water, const XColor4ub& low,
              const XColor4ub& high)
{
    // Columns every 20 units carry the swell; the rows crowd about the
    // plane of play (z 0), where the water meets the land's face, and
    // spread out behind and towards the camera, where nothing meets it.
    constexpr float kColumn = 20.0f;
    const int32_t nColumns = std::max(1, static_cast<int32_t>(std::ceil((r - l) / kColumn)));
    std::vector<float> rows = {fBack};
    for (float z : {-700.0f, -400.0f, -200.0f, -100.0f, -40.0f, 0.0f, 40.0f, 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f})
        if (z > fBack && z < fFront)
            rows.push_back(z);
    rows.push_back(fFront);
    std::vector<float> positions;
    for (float z : rows)
        for (int32_t i = 0; i <= nColumns; ++i)
        {
            const float x = i == nColumns ? r : l + kColumn * static_cast<float>(i);
            positions.insert(positions.end(), {x, 0.0f, z});
        }
    const uint32_t uStride = static_cast<uint32_t>(nColumns) + 1u;
    std::vector<uint16_t> indices;
    for (uint32_t j = 0; j + 1 < rows.size(); ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(nColumns); ++i)
        {
            const uint16_t a = static_cast<uint16_t>(j * uStride + i), b = static_cast<uint16_t>(a + 1u);
            const uint16_t c = static_cast<uint16_t>(a + uStride), d = static_cast<uint16_t>(c + 1u);
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    XPsGeoSet* pGeo = QorCreateInstance<XPsGeoSet>();
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, static_cast<uint32_t>(indices.size())),
                indices.data(), indices.size() * sizeof(uint16_t));
    pGeo->m_eType = kPsGeoType_IndexedTriangles;
    pGeo->m_uPrimitiveCount = static_cast<uint32_t>(indices.size() / 3u);
    pGeo->m_pIndexSet.Set(pIndex);
    StreamOf(pGeo, "INvert.Position", 3, 1, positions);

    // Named as the background looks it up to hand it the waves.
    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = "WaterReflect";
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Sea.Frag", kPsProgType_Frag));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Sea.Vert", kPsProgType_Vert));
    pShader->SetPrototype(pPrototype);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, Uniform<XUniformWorldViewProjectionMatrix>("xWorldViewProjection"));
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, Uniform<XUniformWorldViewMatrix>("xWorldView"));
    // The waves' values start as the background's do (phases 0) and are
    // turned by it frame by frame.
    const float afWaveX[4] = {0.1f, 0.0f, 0.11f, 0.0f}, afWaveZ[4] = {0.12f, 0.0f, 0.23f, 0.0f};
    for (const auto& [pszName, pf] : {std::pair{"WatershaderwaveinfoX", afWaveX}, std::pair{"WatershaderwaveinfoZ", afWaveZ}})
    {
        XUniformInstance* pInstance = Uniform<XUniformVector4f>(pszName);
        static_cast<XUniformVector4f*>(pInstance->GetContents())->SetValue(pf);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    }
    for (const auto& [pszName, c] :
         {std::pair{"WaterColour", water}, std::pair{"SkyLowColour", low}, std::pair{"SkyHighColour", high}})
    {
        XUniformInstance* pInstance = Uniform<XUniformVector4f>(pszName);
        const float af[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        static_cast<XUniformVector4f*>(pInstance->GetContents())->SetValue(af);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    }
    XCullFace* pCull = QorCreateInstance<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pShader, pCull);

    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = "Sea";
    pShape->m_pGeometry.Set(pGeo);
    pShape->m_pShader.Set(pShader);
    pShape->m_Bounds.Set((l + r) / 2.0f, 0.0f, (fBack + fFront) / 2.0f, std::max(r - l, fFront - fBack));
    return pShape;
}

XShape* NewPictureRectangle(Context& context, const char* pszName, float fWidth, float fHeight, float fZ,
                            const std::string& strPicture, const Script::Datum* pEntry)
{
    XPsTextureReference* pPicture = NewPictureTexture(context, strPicture, "PictureMap", false, pEntry);
    if (!pPicture)
        return nullptr;
    const float l = -fWidth / 2.0f, r = fWidth / 2.0f, b = -fHeight / 2.0f, t = fHeight / 2.0f;
    const float aPositions[12] = {l, b, fZ, r, b, fZ, r, t, fZ, l, t, fZ};
    // The picture's image holds its bottom row first (v up).
    const float aPlaces[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    XPsGeoSet* pGeo = QorCreateInstance<XPsGeoSet>();
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    const uint16_t aIndices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 6), aIndices, sizeof(aIndices));
    pGeo->m_eType = kPsGeoType_IndexedTriangles;
    pGeo->m_uPrimitiveCount = 2;
    pGeo->m_pIndexSet.Set(pIndex);
    Stream(pGeo, "INvert.Position", 3, 1, aPositions);
    Stream(pGeo, "INvert.TexCoord1", 2, 8, aPlaces);

    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = "Picture";
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Picture.Frag", kPsProgType_Frag));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, Program("Root.Picture.Vert", kPsProgType_Vert));
    pShader->SetPrototype(pPrototype);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, Uniform<XUniformWorldViewProjectionMatrix>("xWorldViewProjection"));
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pPicture);
    XCullFace* pCull = QorCreateInstance<XCullFace>();
    pCull->m_eCullMode = kCullModeOff;
    QorSetAttribute(pShader, pCull);
    XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
    pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
    pBlend->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    QorSetAttribute(pShader, pBlend);

    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = pszName;
    pShape->m_pGeometry.Set(pGeo);
    pShape->m_pShader.Set(pShader);
    pShape->m_Bounds.Set(0.0f, 0.0f, fZ, std::max(fWidth, fHeight) * 0.75f);
    return pShape;
}
} // namespace DataGen
