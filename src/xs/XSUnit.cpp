// The scene-graph unit "XS": unit record, class registration order and log
// streams.
#include "xs/XSUnit.h"

#include "xbase/QorClassManager.h"
#include "xs/RenderStateManager.h"

namespace
{
// Identifies the unit as a whole. It goes into the unit definition below together with the name
// table, so both have to be defined ahead of that macro line.
constexpr GUID c_XSUnitGuid = {0xEDE0E1A0, 0xBA5A, 0x4DE2, {0xAC, 0x80, 0x0A, 0x2D, 0x64, 0x1F, 0x7E, 0xBA}};

// The registration order of the unit's classes, each with its parent (the
// run-time classes that are not containers have none). Keep it whole: work
// that adds a class adds nothing here, its row is already in its place.
#define XS_CLASS_LIST(X) \
    X(XOglTextureMap, XTextureMap) \
    X(XTextureMap, XTextureStage) \
    X(XMultiTextureStage, XContainer) \
    X(XGenericTextureGen, XTextureMatrix) \
    X(XTexturePlacement2DParameters, XParameterChunk) \
    X(XTexturePlacement2D, XTextureMatrix) \
    X(XTextureMatrix, XTextureGen) \
    X(XTextureGen, XContainer) \
    X(XTextureStage, XContainer) \
    X(XPalette, XContainer) \
    X(XImage, XContainer) \
    X(XBlendModeGL, XAttribute) \
    X(XPolygonOffset, XAttribute) \
    X(XLightingEnable, XAttribute) \
    X(XFillMode, XAttribute) \
    X(XCullFace, XAttribute) \
    X(XShadeMode, XAttribute) \
    X(XDepthTest, XAttribute) \
    X(XZBufferWriteEnable, XAttribute) \
    X(XStencilTest, XAttribute) \
    X(XDrawMask, XAttribute) \
    X(XIgnoreVertexAlpha, XAttribute) \
    X(XPerPixelAlphaBlend, XAttribute) \
    X(XAlphaTest, XAttribute) \
    X(XMaterial, XAttribute) \
    X(XAttribute, XContainer) \
    X(XStringTable, XContainer) \
    X(XMultiTexFont, XShader) \
    X(XMultiTexFontPage, XShader) \
    X(XTexFont, XSimpleShader) \
    X(XMultiTexShader, XShader) \
    X(XMultiShader, XShader) \
    X(XSimpleShader, XShader) \
    X(XShader, XContainer) \
    X(XShape, XNode) \
    X(XParameterChunk, XContainer) \
    X(XCore, XContainer) \
    X(XGroup, XInteriorNode) \
    X(XInteriorNode, XNode) \
    X(XNode, XContainer) \
    X(XExternalReference, XContainer) \
    X(XContainerSelector, XContainer) \
    X(XMultiPageSpriteSet, XGeometry) \
    X(XPlaneAlignedSpriteSet, XSpriteSet) \
    X(XBillboardSpriteSet, XSpriteSet) \
    X(XDepthSpriteSet, XGeometry) \
    X(XSpriteSet, XGeometry) \
    X(XSceneCamera, XNode) \
    X(XRenderSetTarget, XShape) \
    X(XRenderCopy, XShape) \
    X(XProxy, XNode) \
    X(XSkeleton, XNode) \
    X(XBone, XInteriorNode) \
    X(XSkinShape, XShape) \
    X(XSkin, XInteriorNode) \
    X(XPaletteWeightSet, XWeightSet) \
    X(XWeightSet, XVertexDataSet) \
    X(XNgcSkinCoordSet, XCoordSet) \
    X(XPS2SkinnedTriStripSet, XGeoSet) \
    X(XPS2SkinnedTriSet, XGeoSet) \
    X(XPlatformSelector, XInteriorNode) \
    X(XBinModifier, XGroup) \
    X(XBinSelector, XGroup) \
    X(XProjectionMatrixEntry, XMatrixEntry) \
    X(XMatrixEntry, XContainer) \
    X(XUnfilteredDisplayList, XContainer) \
    X(XDisplayList, XContainer) \
    X(XDetailSwitch, XDetail) \
    X(XDetail, XCore) \
    X(XTraversalMask, XCore) \
    X(XViewPlaneAlignTransform, XTransform) \
    X(XJointTransform, XTransform) \
    X(XPivotTransform, XTransform) \
    X(XTransform, XMatrix) \
    X(XQuatTransform, XMatrix) \
    X(XMatrix, XCore) \
    X(XChildSelector, XCore) \
    X(XSwitch, XCore) \
    X(XMultiIndexSet, XIndexArray) \
    X(XIndexSet8, XIndexArray) \
    X(XIndexSet, XIndexArray) \
    X(XIndexArray, XContainer) \
    X(XTexCoord4sSet, XTexCoordSet) \
    X(XTexCoord2sSet, XTexCoordSet) \
    X(XTexCoord3fSet, XTexCoordSet) \
    X(XTexCoord2fSet, XTexCoordSet) \
    X(XMultiTexCoordSet, XTexCoordSet) \
    X(XConstColorSet, XColorSet) \
    X(XColor4444Set, XColorSet) \
    X(XColor4ubSet, XColorSet) \
    X(XColor4fSet, XColorSet) \
    X(XNormal4bSet, XNormalSet) \
    X(XNormal4fSet, XNormalSet) \
    X(XNormal3bSet, XNormalSet) \
    X(XNormal3fSet, XNormalSet) \
    X(XNormal3sSet_1uScale, XNormal3sSet) \
    X(XNormal3sSet, XNormalSet) \
    X(XCoord4fSet, XCoordSet) \
    X(XCoord3sSet_1uScale, XCoord3sSet) \
    X(XCoord3sSet_4fScale, XCoord3sSet) \
    X(XCoord3sSet, XCoordSet) \
    X(XCoord3fSet, XCoordSet) \
    X(XTexCoordSet, XVertexDataSet) \
    X(XColorSet, XVertexDataSet) \
    X(XNormalSet, XVertexDataSet) \
    X(XCoordSet, XVertexDataSet) \
    X(XVertexDataSet, XContainer) \
    X(XIndexedTriangleFanSet, XIndexedGeoSet) \
    X(XIndexedTriangleStripSet, XIndexedGeoSet) \
    X(XIndexedQuadSet, XIndexedGeoSet) \
    X(XIndexedTriangleSet, XIndexedGeoSet) \
    X(XIndexedGeoSet, XGeoSet) \
    X(XTriangleFanSet, XGeoSet) \
    X(XTriangleStripSet, XGeoSet) \
    X(XQuadSet, XGeoSet) \
    X(XTriangleSet, XGeoSet) \
    X(XLineStipple, XAttribute) \
    X(XLineWidth, XAttribute) \
    X(XLineSet, XGeoSet) \
    X(XLineStripSet, XGeoSet) \
    X(XIndexedLineSet, XIndexedGeoSet) \
    X(XIndexedLineStripSet, XIndexedGeoSet) \
    X(XGeoSet, XGeometry) \
    X(XScreenText, XGeometry) \
    X(XParticleSet, XGeometry) \
    X(XGeometry, XContainer) \
    X(XUpdateTransparencyAction, NotAContainer) \
    X(XTgaLoader, NotAContainer) \
    X(XSetShaderAttributeAction, NotAContainer) \
    X(XSearchAction, NotAContainer) \
    X(XScene, NotAContainer) \
    X(XResourceRequestHandler, NotAContainer) \
    X(XResourceManager, NotAContainer) \
    X(XOptimizeTexturesAction, NotAContainer) \
    X(XOptimizeAttributesAction, NotAContainer) \
    X(XMultiIndexSetAction, NotAContainer) \
    X(XInitTransparencyAction, NotAContainer) \
    X(XGraphSet, NotAContainer) \
    X(XGraphFilter, NotAContainer) \
    X(XGraphFilterContext, NotAContainer) \
    X(XDrawAction, NotAContainer) \
    X(XCullSortAction, NotAContainer) \
    X(XCloneAction, NotAContainer) \
    X(XBoundAction, NotAContainer) \
    X(XStateManager, NotAContainer) \
    X(XCamera, NotAContainer) \
    X(XInterleavedGeoSet, XGeoSet) \
    X(XScreenCopy, XTextureStage) \
    X(XUpdateDetailCentersAction, NotAContainer) \
    X(XCoord4psSet, XCoord4sSet) \
    X(XCoord4sSet, XCoordSet) \
    X(XCoord3psSet, XCoord3sSet) \
    X(XBlurEffect, XShape) \
    X(XBloomShape, XShape) \
    X(XFocusBlurShape, XShape) \
    X(XExportAttributeInt, XExportAttribute) \
    X(XExportAttribute, XContainer) \
    X(XQorInfoNode, XContainer) \
    X(XExportAttributeString, XExportAttribute) \
    X(XExportAttributeFloat, XExportAttribute) \
    X(XExportAttributeBool, XExportAttribute) \
    X(XSceneFunc, XContainer) \
    X(XCompareGraphsAction, NotAContainer) \
    X(XVerifyAction, NotAContainer) \
    X(XUpdateAction, NotAContainer) \
    X(XGatherSceneAction, NotAContainer) \
    X(XCustomizeTexturesAction, NotAContainer) \
    X(XCalculateMipMapsAction, NotAContainer) \
    X(XFog, XAttribute) \
    X(XCloudShader, XShader) \
    X(XWaterShader, XShader) \
    X(XEnvironmentMapShader, XShader) \
    X(XCubeTextureMap, XTextureStage) \
    X(XTextureSpherical, XTextureGen) \
    X(XImage3D, XImage) \
    X(DOdovoRadozuzoRedu, XContainer) \
    X(XFlattenAction, NotAContainer) \
    X(XLightGrid, XContainer) \
    X(XPositionData, XContainer) \
    X(XVisibilityData, XContainer) \
    X(XVisibilityDataItem, XContainer) \
    X(XRegionData, XContainer) \
    X(XCollisionData, XContainer) \
    X(XCollisionGeometry, XNode) \
    X(XPathFinderData, XContainer) \
    X(XTreeCullNode, XCore) \
    X(XLightScope, XCore) \
    X(XD3dSpotLight, XSpotLight) \
    X(XOglSpotLight, XSpotLight) \
    X(XSpotLight, XPointLight) \
    X(XOglShadowSpotLight, XOglSpotLight) \
    X(XPointLight, XLight) \
    X(XDirectionalLight, XLight) \
    X(XLight, XNode) \
    X(XDetailObjectsData, XContainer) \
    X(XSceneryEffectData, XContainer) \
    X(XTriggerBox, XContainer) \
    X(XBoundBoxGroup, XGroup) \
    X(XLightmapShader, XShader) \
    X(XSlTextureMap, XOglTextureMap) \
    X(XNamedAttribute, XContainer) \
    X(XSlGeoSet, XGeometry) \
    X(XSLCubeTexture, XSlTextureMap) \
    X(XSlProg, XContainer) \
    X(XSlCgProg, XSlProg) \
    X(XSlGeomProg, XSlProg) \
    X(XSlFragProg, XSlProg) \
    X(XSlVertProg, XSlProg) \
    X(XSlShader, XContainer) \
    X(XSlShaderInstance, XShader) \
    X(XSlShadowMap, XSlTextureMap) \
    X(XDataMatrix4f, XData) \
    X(XData, XContainer) \
    X(XDataVector4f, XData) \
    X(XDataFloat, XData) \
    X(XDataMatrixHandles, XData) \
    X(XViewMatrixEntry, XMatrixEntry) \
    X(XUniformInstance, XContainer) \
    X(XUniformLightData, XUniform) \
    X(XUniformVector4f, XUniform) \
    X(XUniformTime, XUniform) \
    X(XUniformFloat, XUniform) \
    X(XUniformMatrixArray, XUniform) \
    X(XUniformMatrix4f, XUniform) \
    X(XUniformViewMatrixInverse, XUniform) \
    X(XUniformWorldViewProjectionMatrix, XUniform) \
    X(XUniformWorldViewMatrix, XUniform) \
    X(XUniform, XContainer) \
    X(XSlProxyTexture, XSlTextureMap) \
    X(XSlSkinnedVertProg, XSlProg) \
    X(XShaderLibraryFolder, XShaderLibraryNode) \
    X(XPsShaderLibraryRedirect, XShaderLibraryNode) \
    X(XPsShaderLibraryShader, XShaderLibraryNode) \
    X(XShaderLibraryRedirect, XShaderLibraryNode) \
    X(XShaderLibraryShader, XShaderLibraryNode) \
    X(XShaderLibraryNode, XContainer) \
    X(XShaderProgLibraryFolder, XContainer) \
    X(XShaderProgLibraryReference, XPsProg) \
    X(XPsProgReference, XPsProg) \
    X(XPsSkinShape, XPsShape) \
    X(XPsShape, XShape) \
    X(XPsGeoSet, XGeometry) \
    X(XPsVertexDataSet, XContainer) \
    X(XPsShaderInstance, XShader) \
    X(XPsShaderPrototype, XContainer) \
    X(XPsFragProg, XPsProg) \
    X(XPsSkinnedVertProg, XPsProg) \
    X(XPsVertProg, XPsProg) \
    X(XPsProg, XContainer) \
    X(XPsProxyTexture, XPsTextureReference) \
    X(XPsTextureReference, XContainer) \
    X(XRenderCanvas, XContainer) \
    X(XPfxEffectBase, XInteriorNode) \
    X(XPfxEmitterBase, XNode) \
    X(XPfxModuleBase, XContainer) \
    X(XTangent4bSet, XTangentSet) \
    X(XTangent4fSet, XTangentSet) \
    X(XBinormal4bSet, XBinormalSet) \
    X(XBinormal4fSet, XBinormalSet) \
    X(XTangent3bSet, XTangentSet) \
    X(XTangent3fSet, XTangentSet) \
    X(XBinormal3bSet, XBinormalSet) \
    X(XBinormal3fSet, XBinormalSet) \
    X(XTangent3sSet, XTangentSet) \
    X(XBinormal3sSet, XBinormalSet) \
    X(XTangentSet, XVertexDataSet) \
    X(XBinormalSet, XVertexDataSet) \
    X(XConservativeCloneAction, NotAContainer) \
    X(XFullScreenQuad, XGeometry) \
    X(XPsMultiGeoSet, XGeometry) \
    X(XPsMultiShape, XPsShape) \
    X(XPsGeoBatch, XContainer) \
    X(XUniformGameTime, XUniform) \
    X(XPsMultiTexFont, XShader) \
    X(XPsMultiTexFontPage, XPsShaderInstance) \
    X(XPsTexFont, XPsShaderInstance) \
    X(XUniformTextureSize, XUniformVector2f) \
    X(XUniformVector2f, XUniform) \
    X(XUniformShadowMatrix, XUniformMatrix4f) \
    X(XPsPreCompiledFragProg, XPsPreCompiledProg) \
    X(XPsPreCompiledSkinnedVertProg, XPsPreCompiledProg) \
    X(XPsPreCompiledVertProg, XPsPreCompiledProg) \
    X(XPsPreCompiledProg, XPsProg) \
    X(XUniformProxy, XUniform)

// XS_CLASS_LIST applies whatever macro it is given to each row, so one list can fill several
// tables that cannot drift apart. This expander keeps the name as text and drops the parent. It
// turns the row of XCamera into "XCamera" followed by a comma, and since the name is only made
// into text, the class need not be declared here.
#define XS_CLASS_NAME_(Name, Parent) #Name,
// The names stand in list order, which is the order handed to the unit for registration. The null
// pointer after the last name marks the end, as no count is passed along with the table; it makes
// this array one element longer than the class list below. A class may stand before its own
// parent, as XOglTextureMap does before XTextureMap.
const char* const c_apszClassOrder[] = {XS_CLASS_LIST(XS_CLASS_NAME_) nullptr};

// Makes one XSClassListEntry from a row, with both names as text. ParentName is declared further
// down, which is fine because a macro body is looked up where it is expanded, not where it is
// written; the expansion has to come after that function.
#define XS_CLASS_ENTRY_(Name, Parent) {#Name, ParentName(#Parent)},
// Compares two strings at compile time, where strcmp is not usable in a constant expression.
// Neither pointer may be null.
constexpr bool SameText(const char* a, const char* b)
{
    // Testing the end of a alone is enough: if b ends first, its terminator differs from the
    // current character of a and the loop stops there too, so neither string is read past its end.
    while (*a && *a == *b)
        ++a, ++b;
    // The loop stops at the first difference or at the end of a, so the strings are equal only if
    // both stand on their terminators now. For "XImage" against "XImage3D" it stops at the
    // terminator of the first and the '3' of the second, and the result is false.
    return *a == *b;
}
// Translates the parent column of the list. It is constexpr so that the table built from it is
// filled in before any code runs, and so is ready for other start-up code that asks for the class
// list.
constexpr const char* ParentName(const char* psz)
{
    // NotAContainer is a marker in the list and not a class, and it becomes the null parent that
    // the header promises for such rows. XScene therefore gets a null parent, while XImage gets
    // "XContainer". The spelling must match the marker in the rows exactly, or the marker would be
    // passed on as if it were a parent's name.
    return SameText(psz, "NotAContainer") ? nullptr : psz;
}
// The same rows as the name table, in the same order, but with their parents and without a closing
// null row. XContainer appears here as a parent and has no row of its own, so a search for a
// parent's row can end without a match.
const XSClassListEntry c_aClassList[] = {XS_CLASS_LIST(XS_CLASS_ENTRY_)};
// Taken from the array's size, so it follows the list without upkeep. It counts rows of this table
// and leaves out the null that ends the name table.
constexpr uint32_t kClassCount = sizeof(c_aClassList) / sizeof(c_aClassList[0]);
// Stops the build when a row is lost or added by accident, which in a list this long is easily
// overlooked. A deliberate change to the list has to change this number and the one given in the
// header.
static_assert(kClassCount == 284, "the unit lists 284 classes");
} // namespace

// The unit context's four log-stream slots start empty.
QOR_DEFINE_UNIT_WITH_ORDER(XS, c_XSUnitGuid, c_apszClassOrder)

namespace
{
// The render-state manager's process-wide part follows class registration
// from start-up on; its defaults are made when a manager first needs them.
int32_t StateManagerStart()
{
    // Called for its effect, with the result dropped: it makes sure the singleton is there once
    // the unit has started.
    XStateManagerSingleton::Get();
    return 0;
}

int32_t StateManagerStop()
{
    // The counterpart of StateManagerStart, which releases the process-wide part when the unit's
    // module stops. Both functions return 0 whatever happens, so neither reports a failure to the
    // unit.
    XStateManagerSingleton::Destroy();
    return 0;
}
} // namespace

// Ties the two functions to the unit XS as a module named "StateManager". They are local to this
// file, and this line is what makes them reachable from outside it. Start and stop have to stay in
// this order, since both have the same type and the compiler would accept them swapped.
QOR_UNIT_MODULE(XS, "StateManager", 0, &StateManagerStart, &StateManagerStop)

const XSClassListEntry* XSGetClassList(uint32_t* pnCount)
{
    // The count is optional: a caller that passes null gets just the table.
    if (pnCount)
        *pnCount = kClassCount;
    // The table lives as long as the program and belongs to this unit, so the caller must not free
    // it. It has no end marker, so a loop over it needs the count; the last valid index is one
    // less than that.
    return c_aClassList;
}

namespace XS
{
// Stands inside namespace XS because the header declares the getters there, and outside it the
// definitions would not match those declarations. The getters are bound to the record of this
// unit, g_XSUnit.
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XSUnit)
}
