// Skinned meshes: the skin node and its bone hierarchy, skinned shapes, the
// per-vertex weight sets, the joint-array skeleton and the skinned geometry
// formats of other target platforms.
#pragma once

#include "xs/XS_Geometry.h"

// A node whose children are skinned shapes, driven by "Skeleton". "Visible"
// is read as a signed byte: 0 or negative hides the skin and its subtree.
#define XS_XSKIN(CLASS, FIELD)                                                                              \
    CLASS(XSkin, XInteriorNode, "{428C389D-F4F7-41BD-AA94-359EAD62DF6E}", 2)                                \
    FIELD(Ctr, m_pSkeleton, "Skeleton", Single, nullptr, .Element("XNode"))                                 \
    FIELD(Uint8, m_uVisible, "Visible", Single, 1, .Schema(2))

class XSkin : public XInteriorNode
{
    QOR_CONTAINER(XS_XSKIN)
public:
    bool IsVisible() const { return static_cast<int8_t>(m_uVisible) > 0; }
};

#define XS_XSKINSHAPE(CLASS, FIELD)                                                                         \
    CLASS(XSkinShape, XShape, "{C8ABC4B3-92A0-4E04-B537-F7C3A403FF5A}", 0)                                  \
    FIELD(Ctr, m_Bones, "Bones", Multi, {}, .Element("XBone"))
XS_PLAIN_CLASS(XSkinShape, XShape, XS_XSKINSHAPE)

// One bone; its children are its child bones.
#define XS_XBONE(CLASS, FIELD)                                                                              \
    CLASS(XBone, XInteriorNode, "{0D0FFE87-0BED-47A4-A5EF-72E1F7496954}", 0)                                \
    FIELD(Matrix4f, m_PoseMatrix, "PoseMatrix", Single, c_IdentityMatrix4f)                                 \
    FIELD(Matrix4f, m_Transform, "Transform", Single, c_IdentityMatrix4f)                                   \
    FIELD(Bool, m_bAffine, "Affine", Single, false)
XS_PLAIN_CLASS(XBone, XInteriorNode, XS_XBONE)

// A skeleton as parallel per-joint arrays.
#define XS_XSKELETON(CLASS, FIELD)                                                                          \
    CLASS(XSkeleton, XNode, "{19663B3F-0E63-452C-8C44-236A541E9C70}", 0)                                    \
    FIELD(Matrix4f, m_JointTransforms, "JointTransforms", Multi, {})                                        \
    FIELD(Uint8, m_ParentTransforms, "ParentTransforms", Multi, {})                                         \
    FIELD(String, m_JointNames, "JointNames", Multi, {})                                                    \
    FIELD(Matrix4f, m_PoseMatrices, "PoseMatrices", Multi, {})                                              \
    FIELD(Matrix4f, m_Transforms, "Transforms", Multi, {})
XS_PLAIN_CLASS(XSkeleton, XNode, XS_XSKELETON)

#define XS_XNGCSKINCOORDSET(CLASS, FIELD)                                                                   \
    CLASS(XNgcSkinCoordSet, XCoordSet, "{F0983CF9-8559-4579-8AEB-ABA3065E9FA6}", 0)                         \
    FIELD(Float32, m_Coord, "Coord", Multi, {}, .Plain())
XS_PLAIN_CLASS(XNgcSkinCoordSet, XCoordSet, XS_XNGCSKINCOORDSET)

// Skinned triangles with their bone palette, in increasing order.
#define XS_XPS2SKINNEDTRISET(CLASS, FIELD)                                                                  \
    CLASS(XPS2SkinnedTriSet, XGeoSet, "{95A04FB1-70A6-490D-85AF-AA27423CD3D6}", 0)                          \
    FIELD(Uint16, m_BoneIndices, "BoneIndices", Multi, {})
XS_PLAIN_CLASS(XPS2SkinnedTriSet, XGeoSet, XS_XPS2SKINNEDTRISET)

#define XS_XPS2SKINNEDTRISTRIPSET(CLASS, FIELD)                                                             \
    CLASS(XPS2SkinnedTriStripSet, XGeoSet, "{A6A362C1-8683-45BD-AF76-1C73501F6CE5}", 0)                     \
    FIELD(Uint16, m_BoneIndices, "BoneIndices", Multi, {})                                                  \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {})
XS_PLAIN_CLASS(XPS2SkinnedTriStripSet, XGeoSet, XS_XPS2SKINNEDTRISTRIPSET)

// "WeightCount" weights per vertex, vertex after vertex; weight b of a
// vertex belongs to bone b.
#define XS_XWEIGHTSET(CLASS, FIELD)                                                                         \
    CLASS(XWeightSet, XVertexDataSet, "{BE31B087-5E35-4657-A955-06A97C7E6E96}", 0)                          \
    FIELD(Uint16, m_uWeightCount, "WeightCount", Single, 0)                                                 \
    FIELD(Float32, m_Weight, "Weight", Multi, {})
XS_PLAIN_CLASS(XWeightSet, XVertexDataSet, XS_XWEIGHTSET)

// Weights with the bone of each in "Indices", parallel to "Weight".
#define XS_XPALETTEWEIGHTSET(CLASS, FIELD)                                                                  \
    CLASS(XPaletteWeightSet, XWeightSet, "{90034327-AFD5-43C2-AC26-D99120CF03CC}", 0)                       \
    FIELD(Uint8, m_Indices, "Indices", Multi, {}, .Plain())                                                 \
    FIELD(Int32, m_nSlIndexHandle, "SlIndexHandle", Single, -1, .Transient())                               \
    FIELD(Int32, m_nSlWeightHandle, "SlWeightHandle", Single, -1, .Transient())
XS_PLAIN_CLASS(XPaletteWeightSet, XWeightSet, XS_XPALETTEWEIGHTSET)
