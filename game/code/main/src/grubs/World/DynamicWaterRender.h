// The scene objects that draw the dynamic water: one screen-facing quad per
// drop into the off-screen water layer ("RenderWater:WaterFront", colour
// surface "Water1Col"), blurred horizontally into "Water2Col" and
// vertically into "Water3Col", which the post-processing composites.
//
// The layer's picture: red is the drop coverage (added up where drops
// overlap), green the whiteness of foam and fronts, blue the sparkle of the
// marked drops, alpha the coverage again.
//
// The drop meshes "WaterDroplets" and "WaterFront" hang under a transform
// that maps water units to world units (scaled by the water scale, moved by
// minus its x offset). Their vertex streams are allocated once for 3000
// quads; the drops' geometry writes straight into them and the meshes draw
// as many quads as it wrote. The three custom resources "Water",
// "WaterBlurV" and "WaterBlurH" hand over their geometry nodes through the
// callbacks "CreateWaterGeometry", "CreateWaterBlurVGeometry" and
// "CreateWaterBlurHGeometry".
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class DynamicWaterGeometry;
class XCustomInstance;
class XGroup;
class XPsGeoSet;
class XPsShape;
class XPsVertexDataSet;
class XTransform;
class XUniformVector4f;
class IXResourceInstance;
class SceneScript;

class DynamicWaterRender
{
public:
    static const char* const kWaterLayer;  // "RenderWater:WaterFront"
    static const char* const kBlurVLayer;  // "BlurWaterV:WaterFront"
    static const char* const kBlurHLayer;  // "BlurWaterH:WaterFront"
    static const char* const kCameraLayer; // "Main:Landscape"
    static const char* const kBlurVPass;   // "BlurWaterV"

    enum Node
    {
        kWaterNode,
        kBlurVNode,
        kBlurHNode,
        kNodeCount
    };
    enum Mesh
    {
        kDroplets,
        kFronts,
        kMeshCount
    };

    DynamicWaterRender();
    ~DynamicWaterRender();
    DynamicWaterRender(const DynamicWaterRender&) = delete;
    DynamicWaterRender& operator=(const DynamicWaterRender&) = delete;

    // The render-script callbacks: each keeps the instance's geometry node
    // (a reference; the previous one released).
    static HRESULT OnCreateWaterGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateBlurVGeometry(XCustomInstance* pInstance);
    static HRESULT OnCreateBlurHGeometry(XCustomInstance* pInstance);
    static XGroup* GetNode(Node e);
    // Lets go of the kept nodes.
    static void ReleaseNodes();
    // The world unit's module: registers the three callbacks with the game
    // application, and at the stop removes them and lets go of the nodes.
    static int32_t StartCallbacks();
    static int32_t StopCallbacks();

    // Makes the instances, meshes, programs, states and uniforms, and points
    // the geometry's streams at the meshes' vertex data. Scene classes that
    // are not registered leave the matching objects out; the geometry keeps
    // its own streams then.
    void Create(DynamicWaterGeometry& rGeometry, float fScale, float fOffsetX);
    // After a rebuild: element counts and changed streams; with the blur in
    // one pass, the blur only while there are drops (see
    // BlurOnlyWhileDrawn).
    void Commit(const DynamicWaterGeometry& rGeometry);
    // With the light effects, a frame without a drop to draw has its blurred
    // canvas cleared instead of blurred (the same blank picture, without a
    // read a texel); with the full effects the passes draw as written.
    void BlurOnlyWhileDrawn(bool bDrawn);
    // The camera z of "RenderWater:WaterFront" in water units (0 without
    // a camera).
    float GetCameraZ() const;
    // Cameras of the three layers from "Main:Landscape", and the blur
    // offsets for that drop size.
    void SetRenderInputs(float fDropSize);

    XPsShape* GetShape(Mesh e) const { return m_apShape[e]; }
    XPsGeoSet* GetGeoSet(Mesh e) const { return m_apGeoSet[e]; }
    XPsVertexDataSet* GetStream(uint32_t i) const { return m_apStream[i]; }
    XPsShape* GetBlurShape(uint32_t i) const { return m_apBlurShape[i]; }
    XUniformVector4f* GetBlurOffset(uint32_t i) const { return m_apBlurOffset[i]; }
    // With the light effects the water is blurred in one pass: the vertical
    // blur's quad reads the drawn water ("Water1Col") with a kernel of five
    // reads across both axes, and there is no horizontal quad (its pass then
    // draws nothing). Chosen as the blur is made: a change of detail shows
    // from the next water on, so the two quads never disagree.
    bool BlursInOnePass() const { return m_bOnePassBlur; }
    XTransform* GetTransform() const { return m_pTransform; }
    IXResourceInstance* GetInstance(Node e) const { return m_apInstance[e]; }

private:
    void CreateMeshes(DynamicWaterGeometry& rGeometry);
    void CreateBlur(uint32_t i, const char* pszInput, const char* pszProgram);

    IXResourceInstance* m_apInstance[kNodeCount] = {};
    XGroup* m_pWaterGroup = nullptr;
    XTransform* m_pTransform = nullptr;
    XPsShape* m_apShape[kMeshCount] = {};
    XPsGeoSet* m_apGeoSet[kMeshCount] = {};
    // Position and data stream of the droplets, then of the fronts.
    XPsVertexDataSet* m_apStream[4] = {};
    // 0: vertical ("WaterBlurV"), 1: horizontal ("WaterBlurH").
    XPsShape* m_apBlurShape[2] = {};
    XUniformVector4f* m_apBlurOffset[2] = {};
    bool m_bOnePassBlur = false;
    // The script whose blur pass was given a clear while the water was
    // empty (compared, never used), and whether that clear is still there.
    const SceneScript* m_pBlurClearScript = nullptr;
    bool m_bBlurClearAdded = false;
};
