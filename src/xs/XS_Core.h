// The spine of the scene graph: nodes, interior nodes, groups with cores,
// shapes with parameter chunks, scene functions, render canvases, named data
// values and named attributes.
//
// Each class is one block (see xctr/XContainerDecl.h); its rows are the
// fields as archived, in field-index order.
#pragma once

#include <cfloat>

#include "xctr/XContainerDecl.h"
#include "xs/XSUnit.h"

// UpdateMode: how a node's bounds are kept.
enum UpdateMode : uint32_t
{
    kUpdateModeStatic = 0,
    kUpdateModeDynamic = 1,
    kUpdateModeIgnore = 2,
};
inline constexpr const char* c_apszUpdateMode[] = {"kUpdateModeStatic", "kUpdateModeDynamic", "kUpdateModeIgnore",
                                                     nullptr};

// Empty bounds: a negative radius, a box whose minimum exceeds its maximum.
inline constexpr XBoundSphere c_EmptyBoundSphere = {0.0f, 0.0f, 0.0f, -1.0f};
inline constexpr XBoundBox c_EmptyBoundBox = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
inline constexpr XMatrix4f c_IdentityMatrix4f = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr XMatrix43f c_IdentityMatrix43f = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A class with nothing but its block.
#define XS_PLAIN_CLASS(Self, Parent, BLOCK) \
    class Self : public Parent             \
    {                                      \
        QOR_CONTAINER(BLOCK)               \
    };

// Base of every node.
#define XS_XNODE(CLASS, FIELD)                                                                              \
    CLASS(XNode, XContainer, "{BF1E8B2B-025D-4EB2-B937-05575E5771D3}", 3)                                   \
    FIELD(BoundSphere, m_Bounds, "Bounds", Single, c_EmptyBoundSphere,                                      \
          .Description("Bounding volume for this node (including children)"))                               \
    FIELD(BoundBox, m_BoundBox, "BoundBox", Single, c_EmptyBoundBox, .Schema(3))                            \
    FIELD(Enum, m_eBoundMode, "BoundMode", Single, kUpdateModeDynamic,                                      \
          .Enum("UpdateMode", c_apszUpdateMode).Description("Bounding volume update mode"))                  \
    FIELD(String, m_strName, "Name", Single, "")

class XNode : public XContainer
{
    QOR_CONTAINER(XS_XNODE)
public:
    XString GetName() override { return m_strName; }
    // Copies a bounding sphere (centre, then radius) into "Bounds"; marks
    // nothing. The bound action calls it with what it computed.
    static void SetBounds(XNode* pNode, const void* pValue);
};

// A node with children, visited in array order.
#define XS_XINTERIORNODE(CLASS, FIELD)                                                                      \
    CLASS(XInteriorNode, XNode, "{8BE307A9-B705-4753-9D80-55F01B2122F8}", 0)                                \
    FIELD(Ctr, m_Children, "Children", Multi, {}, .Element("XNode"))

class XInteriorNode : public XNode
{
    QOR_CONTAINER(XS_XINTERIORNODE)
public:
    // Appends a child (one reference added); E_POINTER for null.
    HRESULT AddChild(XNode* pChild);
    uint32_t GetChildCount() const { return m_Children.GetCount(); }
    // The child at i, or null past the end.
    XNode* GetChild(uint32_t i) const;
};

// An interior node with an optional core that decides how its children are
// treated.
#define XS_XGROUP(CLASS, FIELD)                                                                             \
    CLASS(XGroup, XInteriorNode, "{DED0CDAE-4DB7-42E2-84A7-8BC056730BA7}", 2)                               \
    FIELD(Ctr, m_pCore, "Core", Single, nullptr, .Element("XCore"))                                         \
    FIELD(Uint8, m_uVisible, "Visible", Single, 1, .Schema(2))

class XCore;
class XGroup : public XInteriorNode
{
    QOR_CONTAINER(XS_XGROUP)
public:
    XCore* GetCore() const;
    void SetCore(XCore* pCore);
};

// Base of every group core.
#define XS_XCORE(CLASS, FIELD) CLASS(XCore, XContainer, "{342A9484-87C8-4D47-B5A2-76A71267E169}", 0)

class XCore : public XContainer
{
    QOR_CONTAINER(XS_XCORE)
};

// A drawable leaf: one geometry drawn with one shader.
#define XS_XSHAPE(CLASS, FIELD)                                                                             \
    CLASS(XShape, XNode, "{F39F012E-DE00-451B-9B10-CB09402F24B4}", 3)                                       \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Ctr, m_pShader, "Shader", Single, nullptr, .Element("XShader"))                                   \
    FIELD(Ctr, m_pGeometry, "Geometry", Single, nullptr, .Element("XGeometry"))                             \
    FIELD(Uint32, m_uSortKey, "SortKey", Single, 0, .Schema(2))                                             \
    FIELD(Ctr, m_Parameters, "Parameters", Multi, {}, .Element("XParameterChunk").Schema(3))

class XShape : public XNode
{
    QOR_CONTAINER(XS_XSHAPE)
public:
    // Bits 1 and 2 of "Flags": 0 opaque, 1 blended, 2 alpha-tested.
    uint32_t GetTransparencyMode() const { return (m_uFlags >> 1) & 3u; }
};

// Base of the parameter blocks shapes carry.
#define XS_XPARAMETERCHUNK(CLASS, FIELD) CLASS(XParameterChunk, XContainer, "{8C883ED9-6A31-4D63-A1AA-173636EC85AA}", 0)

class XParameterChunk : public XContainer
{
    QOR_CONTAINER(XS_XPARAMETERCHUNK)
};

class XSceneFunc;
class XActionBase;
// What a scene function calls: the action that met it and the function
// object itself (its "Params" are there).
typedef void (*XSceneFunction)(XActionBase* pAction, XSceneFunc* pFunc);

// A callable hook placed in a scene. Its pointers are run-time values: an
// archive never stores them (they read back as null).
#define XS_XSCENEFUNC(CLASS, FIELD)                                                                         \
    CLASS(XSceneFunc, XContainer, "{0372D972-C224-4712-A382-88055AFA06E4}", 0)                              \
    FIELD(Pointer, m_pFunction, "Function", Single, nullptr)                                                \
    FIELD(Pointer, m_pParams, "Params", Single, nullptr)

class XSceneFunc : public XContainer
{
    QOR_CONTAINER(XS_XSCENEFUNC)
public:
    void SetFunction(XSceneFunction pfn, void* pParams);
    // Calls the function with the action and this object; returns 0
    // whatever it does (and when none is set).
    int32_t Invoke(XActionBase* pAction);
};

// A named pair of render targets; the buffers are run-time values.
#define XS_XRENDERCANVAS(CLASS, FIELD)                                                                      \
    CLASS(XRenderCanvas, XContainer, "{5116B4B3-83F7-4205-B95B-338186AC7A23}", 0)                           \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pColorBuffer, "ColorBuffer", Single, nullptr, .Element("XTextureMap").Transient())         \
    FIELD(Ctr, m_pDepthBuffer, "DepthBuffer", Single, nullptr, .Element("XTextureMap").Transient())         \
    FIELD(Bool, m_bResolveColour, "ResolveColour", Single, true)                                            \
    FIELD(Bool, m_bResolveDepth, "ResolveDepth", Single, true)

class XRenderCanvas : public XContainer
{
    QOR_CONTAINER(XS_XRENDERCANVAS)
};

// Named values that shader parameters point at.
#define XS_XDATA(CLASS, FIELD)                                                                              \
    CLASS(XData, XContainer, "{877559F8-D365-4AFA-B924-98C4C03FB6C3}", 0)                                   \
    FIELD(String, m_strName, "Name", Single, "")

class XData : public XContainer
{
    QOR_CONTAINER(XS_XDATA)
public:
    XString GetName() override { return m_strName; }
};

#define XS_XDATAMATRIX4F(CLASS, FIELD)                                                                      \
    CLASS(XDataMatrix4f, XData, "{AE3FE1BF-33B5-4968-9D83-DA02BB658145}", 0)                                \
    FIELD(Matrix4f, m_Value, "Value", Single, c_IdentityMatrix4f)

class XDataMatrix4f : public XData
{
    QOR_CONTAINER(XS_XDATAMATRIX4F)
};

#define XS_XDATAFLOAT(CLASS, FIELD)                                                                         \
    CLASS(XDataFloat, XData, "{98185C11-708C-4C36-B891-6394D7CF6C43}", 0)                                   \
    FIELD(Float32, m_fValue, "Value", Single, 0.0f)

class XDataFloat : public XData
{
    QOR_CONTAINER(XS_XDATAFLOAT)
};

#define XS_XDATAVECTOR4F(CLASS, FIELD)                                                                      \
    CLASS(XDataVector4f, XData, "{3DDECDAE-00E8-4E8E-BE1F-B9BBB78429A2}", 0)                                \
    FIELD(Vector4f, m_Value, "Value", Single, {})

class XDataVector4f : public XData
{
    QOR_CONTAINER(XS_XDATAVECTOR4F)
};

#define XS_XDATAMATRIXHANDLES(CLASS, FIELD)                                                                 \
    CLASS(XDataMatrixHandles, XData, "{5D1CD37A-686B-4391-B4C6-5751CE2DAC9B}", 0)                           \
    FIELD(Uint32, m_uWorld, "World", Single, 0)                                                             \
    FIELD(Uint32, m_uWorldView, "WorldView", Single, 0)                                                     \
    FIELD(Uint32, m_uWorldViewProj, "WorldViewProj", Single, 0)

class XDataMatrixHandles : public XData
{
    QOR_CONTAINER(XS_XDATAMATRIXHANDLES)
};

// A named reference to a data value with a cached API handle. Archives of
// versions 0 and 1 stored the handle itself ("ApiHandle"), which is read and
// dropped.
#define XS_XNAMEDATTRIBUTE(CLASS, FIELD)                                                                    \
    CLASS(XNamedAttribute, XContainer, "{8164D72A-CA68-428C-B597-38E0F0FB21C8}", 3)                         \
    FIELD(Int32, m_nObsoleteApiHandle, "ApiHandle", Single, 0, .Obsolete(2))                                \
    FIELD(Uint32, m_uApiHandle, "uApiHandle", Single, 0xFFFFFFFFu, .Transient().Schema(2))                  \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pData, "Data", Single, nullptr, .Element("XData"))                                         \
    FIELD(Bool, m_bDataModified, "DataModified", Single, false, .Schema(3))

class XNamedAttribute : public XContainer
{
    QOR_CONTAINER(XS_XNAMEDATTRIBUTE)
public:
    XString GetName() override { return m_strName; }
};
