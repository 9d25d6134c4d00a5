// The mesh builder and the vertex stream interface.
//
// The builder turns polygons given one corner at a time into welded,
// 16-bit indexed geometry sets. Producers reach it through IXMeshBuilder
// (polygon by polygon) or through IXGeometryInputStream (a triangle list
// written vertex by vertex, attribute by attribute), which the geometry
// extraction action writes and other geometry sinks implement too.
//
// Create it through the registry:
//     IXMeshBuilder* p = nullptr;
//     QorGetRezur()->CreateInstance(CLSID_XMeshBuilder, IID_IXMeshBuilder, (void**)&p);
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/IXUnknown.h"

class QorClass;
class XGeoSet;

inline constexpr GUID CLSID_XMeshBuilder = {0x4C11C459, 0xB9B0, 0x4C4C, {0x99, 0x1D, 0x30, 0x85, 0x02, 0x28, 0x2E, 0xAC}};
inline constexpr GUID IID_IXMeshBuilder = {0x02A1388D, 0x3AE9, 0x453F, {0xA0, 0x5B, 0x4B, 0x0F, 0x26, 0x8E, 0x23, 0x2A}};
inline constexpr GUID IID_IXGeometryInputStream = {
    0x97584625, 0x2D5D, 0x43A9, {0xB7, 0xA1, 0xED, 0x6A, 0xD6, 0x99, 0xB6, 0x54}};

// Attribute kinds of the vertex stream; every format is 0.
enum XGeometryAttributeKind : uint32_t
{
    kGeoAttrPosition = 0, // 3 floats
    kGeoAttrTexCoord = 1, // 2 floats (texture unit 0)
    kGeoAttrColor = 2,    // 4 floats, 0..1
    kGeoAttrNormal = 3,   // 3 floats
    kGeoAttrBinormal = 4, // 3 floats
    kGeoAttrTangent = 5,  // 3 floats
    kGeoAttrWeights = 6,  // the declared number of floats
};

// A sink of vertices. A producer calls BeginStream, declares each attribute
// it will write, then per batch BeginPrimitives, per vertex SetAttribute for
// each declared attribute followed by EmitVertex, and EndPrimitives.
class IXGeometryInputStream : public IXUnknown
{
public:
    virtual HRESULT BeginStream(uint32_t uUnused) = 0;
    virtual HRESULT DeclareAttribute(uint32_t uKind, uint32_t uFormat, uint32_t uCount) = 0;
    // Type 0 is a triangle list, the only type every sink accepts.
    virtual HRESULT BeginPrimitives(uint32_t uType) = 0;
    virtual HRESULT EndPrimitives() = 0;
    // pValues holds the attribute's declared number of floats.
    virtual HRESULT SetAttribute(uint32_t uKind, uint32_t uFormat, const float* pValues) = 0;
    virtual HRESULT EmitVertex() = 0;
};
QOR_DECLARE_IID(IXGeometryInputStream, IID_IXGeometryInputStream);

class IXMeshBuilder : public IXUnknown
{
public:
    enum State : uint32_t
    {
        kStateInitial = 0,
        kStateIdle = 1,
        kStatePolygon = 2,
    };
    // Texture units a vertex carries.
    static constexpr uint32_t kTU = 2;
    // Output bits (EnableOutput): 1 normals, 2 colours, 3 and up texture
    // units 0, 1, ... counted as a run of set bits.
    static constexpr uint32_t kOutputNormals = 1, kOutputColors = 2, kOutputTexUnit0 = 3;
    // Option bit 1 (EnableOption): polygons of more than three corners
    // become triangle fans instead of triangles.
    static constexpr uint32_t kOptionFans = 1;

    // Makes the geometry sets from every polygon recorded so far (in build
    // mode 1 and the idle state only) and returns how many it made.
    virtual uint32_t Build() = 0;
    virtual uint32_t GetGeoSetCount() = 0;
    // No reference added; null past the end. *pbTransparent (when given)
    // says whether the set holds polygons with an alpha below 1.
    virtual XGeoSet* GetGeoSet(uint32_t nIndex, bool* pbTransparent) = 0;
    // Settings back to their defaults, then Clear.
    virtual HRESULT Reset() = 0;
    // Drops the results, the polygons and the current vertex.
    virtual HRESULT Clear() = 0;
    virtual uint32_t GetPolygonCount() = 0;
    virtual HRESULT EnableOutput(uint32_t uBit) = 0;
    virtual HRESULT DisableOutput(uint32_t uBit) = 0;
    virtual bool IsOutputEnabled(uint32_t uBit) = 0;
    virtual HRESULT EnableOption(uint32_t uBit) = 0;
    virtual HRESULT DisableOption(uint32_t uBit) = 0;
    virtual bool IsOptionEnabled(uint32_t uBit) = 0;
    virtual HRESULT SetBuildMode(int32_t nMode) = 0;
    virtual HRESULT SetSingleGroup(int32_t nSingle) = 0;
    virtual HRESULT SetWeightCount(int32_t nCount) = 0;
    virtual HRESULT BeginPolygon() = 0;
    virtual HRESULT EndPolygon() = 0;
    virtual HRESULT Normal(float x, float y, float z) = 0;
    virtual HRESULT Binormal(float x, float y, float z) = 0;
    virtual HRESULT Tangent(float x, float y, float z) = 0;
    virtual HRESULT Color(float r, float g, float b, float a) = 0;
    virtual HRESULT TexCoord(float u, float v, uint32_t nTexUnit) = 0;
    virtual HRESULT Weights(const float* pWeights, uint32_t nCount) = 0;
    virtual HRESULT Vertex(float x, float y, float z) = 0;
    // Tolerances are shared by every builder of the process.
    virtual HRESULT SetPositionTolerance(float t) = 0;
    virtual HRESULT SetNormalTolerance(float t) = 0;
    virtual HRESULT SetColorTolerance(float t) = 0;
    virtual HRESULT SetWeightTolerance(float t) = 0;
    virtual HRESULT SetTexCoordTolerance(float t) = 0;
    virtual QorClass* GetClass() = 0;
    virtual HRESULT WeightsFromList(std::vector<float> weights) = 0;
};
QOR_DECLARE_IID(IXMeshBuilder, IID_IXMeshBuilder);
