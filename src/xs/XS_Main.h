// The scene classes around the core nodes: group cores that place, pick
// and gate children (matrices and transforms, switches and selectors,
// traversal masks, detail levels), groups that carry render-bin settings,
// stand-ins for other containers, the render-pass and post-effect shapes,
// display lists, export attributes with their info node, and the particle
// bases the particle system derives from.
//
// Each class is one block (see xctr/XContainerDecl.h).
#pragma once

#include "xs/XS_Core.h"

// ---------------------------------------------------------------------------
// Transforms, switches and selectors

enum RotateOrder : uint32_t
{
    kRotateOrderXYZ = 0,
    kRotateOrderYZX = 1,
    kRotateOrderZXY = 2,
    kRotateOrderXZY = 3,
    kRotateOrderYXZ = 4,
    kRotateOrderZYX = 5,
};
inline constexpr const char* c_apszRotateOrder[] = {"kRotateOrderXYZ", "kRotateOrderYZX", "kRotateOrderZXY",
                                                      "kRotateOrderXZY", "kRotateOrderYXZ", "kRotateOrderZYX",
                                                      nullptr};

enum DetailMode : uint32_t
{
    kDetailModeDynamic = 0,
    kDetailModeStatic = 1,
    kDetailModeForced = 2,
};
inline constexpr const char* c_apszDetailMode[] = {"kDetailModeDynamic", "kDetailModeStatic", "kDetailModeForced",
                                                     nullptr};

// Platform sets: values 0 to 63 are sums of the platform bits, 64 stands
// for every platform. Only sets with the PC bit are traversed here, so
// kPlatformAll (which lacks it) hides its subtree.
enum PlatformEnum : uint32_t
{
    kPlatformNone = 0,
    kPlatformPC = 1,
    kPlatformPS2 = 2,
    kPlatformAll = 64,
};
constexpr uint32_t kPlatformBitPC = 1;
extern const char* const c_apszPlatformEnum[];

#define XS_XSWITCH(CLASS, FIELD)                                                                            \
    CLASS(XSwitch, XCore, "{6D0B4510-61B3-44F0-A283-C117E3B45ABF}", 0)                                      \
    FIELD(Bitfield64, m_uChildMask, "ChildMask", Single, 0)

XS_PLAIN_CLASS(XSwitch, XCore, XS_XSWITCH)

// Visits only the child at "SelectedChild" (none when past the end).
#define XS_XCHILDSELECTOR(CLASS, FIELD)                                                                     \
    CLASS(XChildSelector, XCore, "{8E446EEA-06D9-4573-ABD0-99632618C817}", 0)                               \
    FIELD(Uint32, m_uSelectedChild, "SelectedChild", Single, 0)

XS_PLAIN_CLASS(XChildSelector, XCore, XS_XCHILDSELECTOR)

// The local matrix of the group's children.
#define XS_XMATRIX(CLASS, FIELD)                                                                            \
    CLASS(XMatrix, XCore, "{51672D19-B40A-4E08-B836-72A4CC51A649}", 0)                                      \
    FIELD(Matrix43f, m_Matrix, "Matrix", Single, c_IdentityMatrix43f)                                       \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0)

class XMatrix : public XCore
{
    QOR_CONTAINER(XS_XMATRIX)
public:
    // Copies twelve floats into "Matrix"; marks nothing.
    static void SetMatrix(XMatrix* pMatrix, const void* pValue);
};

// A matrix core with a quaternion. The quaternion-changed byte is run-time
// state: set by construction and by the "Quat" setter, never archived.
#define XS_XQUATTRANSFORM(CLASS, FIELD)                                                                     \
    CLASS(XQuatTransform, XMatrix, "{9CCAF022-4453-4B46-BA87-B5D6312941D8}", 0)                             \
    FIELD(Quat, m_Quat, "Quat", Single, (XQuat{0.0f, 0.0f, 1.0f, 0.0f}), .Setter(&XQuatTransform::SetQuatField))

class XQuatTransform : public XMatrix
{
    QOR_CONTAINER(XS_XQUATTRANSFORM)
public:
    static HRESULT SetQuatField(XContainer* pCtr, const void* pValue);
    uint8_t m_uQuatChanged = 1;
};

// A matrix built from translate, rotate (Euler angles in radians, composed
// in "RotateOrder") and scale whenever the changed bit is set. Every
// setter marks the transform changed.
#define XS_XTRANSFORM(CLASS, FIELD)                                                                         \
    CLASS(XTransform, XMatrix, "{6FBF0008-51C8-4407-9BA0-00864B1A0A8E}", 0)                                 \
    FIELD(Vector3f, m_Translate, "Translate", Single, {}, .MarksChanged())                                  \
    FIELD(Vector3f, m_Rotate, "Rotate", Single, {}, .MarksChanged())                                        \
    FIELD(Vector3f, m_Scale, "Scale", Single, (XVector3f{1.0f, 1.0f, 1.0f}), .MarksChanged())               \
    FIELD(Enum, m_eRotateOrder, "RotateOrder", Single, kRotateOrderXYZ,                                     \
          .Enum("RotateOrder", c_apszRotateOrder).MarksChanged())

class XTransform : public XMatrix
{
    QOR_CONTAINER(XS_XTRANSFORM)
public:
    void SetTranslate(float x, float y, float z);
    void SetRotate(float x, float y, float z);
    void SetScale(float x, float y, float z);
    // A new transform made through the central registry (one reference),
    // or null.
    static XTransform* Create();
};

#define XS_XPIVOTTRANSFORM(CLASS, FIELD)                                                                    \
    CLASS(XPivotTransform, XTransform, "{2E8C61CC-E742-4CFF-A89D-DD043C76437C}", 0)                         \
    FIELD(Coord3f, m_RotatePivot, "RotatePivot", Single, {}, .MarksChanged())                               \
    FIELD(Coord3f, m_ScalePivot, "ScalePivot", Single, {}, .MarksChanged())

XS_PLAIN_CLASS(XPivotTransform, XTransform, XS_XPIVOTTRANSFORM)

#define XS_XJOINTTRANSFORM(CLASS, FIELD)                                                                    \
    CLASS(XJointTransform, XTransform, "{2752EA87-BAD4-48EC-AF92-86470A92B186}", 0)                         \
    FIELD(Vector3f, m_RotateAxis, "RotateAxis", Single, {}, .MarksChanged())                                \
    FIELD(Vector3f, m_JointOrientation, "JointOrientation", Single, {}, .MarksChanged())

XS_PLAIN_CLASS(XJointTransform, XTransform, XS_XJOINTTRANSFORM)

// A transform whose subtree keeps its scale but none of the rotation above.
#define XS_XVIEWPLANEALIGNTRANSFORM(CLASS, FIELD)                                                           \
    CLASS(XViewPlaneAlignTransform, XTransform, "{87D5E0B2-BB99-47FE-AE60-30CF894CCD79}", 0)

XS_PLAIN_CLASS(XViewPlaneAlignTransform, XTransform, XS_XVIEWPLANEALIGNTRANSFORM)

// Children are visited only by actions whose flag word shares a bit with
// "Mask"; the default admits every action with any of bits 0 to 30.
#define XS_XTRAVERSALMASK(CLASS, FIELD)                                                                     \
    CLASS(XTraversalMask, XCore, "{205CEF8F-1718-4CCF-9394-132C0353AF8E}", 0)                               \
    FIELD(Uint32, m_uMask, "Mask", Single, 0x7FFFFFFFu)

class XTraversalMask : public XCore
{
    QOR_CONTAINER(XS_XTRAVERSALMASK)
public:
    bool Admits(uint32_t uActionFlags) const { return (uActionFlags & m_uMask) != 0; }
};

#define XS_XDETAIL(CLASS, FIELD)                                                                            \
    CLASS(XDetail, XCore, "{1FCCBA77-C894-4FAC-A5A3-A3F99D2E91C9}", 0)                                      \
    FIELD(Float32, m_fDetail, "Detail", Single, 0.0f)                                                       \
    FIELD(Enum, m_eDetailMode, "DetailMode", Single, kDetailModeDynamic, .Enum("DetailMode", c_apszDetailMode))

XS_PLAIN_CLASS(XDetail, XCore, XS_XDETAIL)

// Child i covers the distances from range i-1 to range i.
#define XS_XDETAILSWITCH(CLASS, FIELD)                                                                      \
    CLASS(XDetailSwitch, XDetail, "{F5E7812F-0355-4BED-ABBE-84644A893305}", 0)                              \
    FIELD(Coord3f, m_Center, "Center", Single, {})                                                          \
    FIELD(Float32, m_Range, "Range", Multi, {})

XS_PLAIN_CLASS(XDetailSwitch, XDetail, XS_XDETAILSWITCH)

#define XS_XBINSELECTOR(CLASS, FIELD)                                                                       \
    CLASS(XBinSelector, XGroup, "{D6A2E9C4-C341-496C-80B7-BE5DD0F3739B}", 0)                                \
    FIELD(Uint8, m_uOpaqueBin, "OpaqueBin", Single, 1)                                                      \
    FIELD(Uint8, m_uTransparentBin, "TransparentBin", Single, 2)

XS_PLAIN_CLASS(XBinSelector, XGroup, XS_XBINSELECTOR)

#define XS_XBINMODIFIER(CLASS, FIELD)                                                                       \
    CLASS(XBinModifier, XGroup, "{E23BC99B-DF77-4542-9F75-BE560952B306}", 0)                                \
    FIELD(Int8, m_nOpaqueModifier, "OpaqueModifier", Single, 0)                                             \
    FIELD(Int8, m_nTransparentModifier, "TransparentModifier", Single, 0)

XS_PLAIN_CLASS(XBinModifier, XGroup, XS_XBINMODIFIER)

#define XS_XPLATFORMSELECTOR(CLASS, FIELD)                                                                  \
    CLASS(XPlatformSelector, XInteriorNode, "{CB936D86-7C8B-4C6B-9183-BE29146C0A37}", 0)                    \
    FIELD(Enum, m_ePlatform, "Platform", Single, kPlatformAll, .Enum("PlatformEnum", c_apszPlatformEnum))

class XPlatformSelector : public XInteriorNode
{
    QOR_CONTAINER(XS_XPLATFORMSELECTOR)
public:
    // Whether this build's platform (PC) is in the set.
    bool IsTraversed() const { return (m_ePlatform & kPlatformBitPC) != 0; }
};

#define XS_XPROXY(CLASS, FIELD) CLASS(XProxy, XNode, "{3F53286E-6847-46D1-A9D3-5BE9E91D3A15}", 0)

XS_PLAIN_CLASS(XProxy, XNode, XS_XPROXY)

// One of several containers, by index.
#define XS_XCONTAINERSELECTOR(CLASS, FIELD)                                                                 \
    CLASS(XContainerSelector, XContainer, "{D57E1573-5A42-4FA8-ADA1-2766A590834C}", 0)                      \
    FIELD(Uint32, m_uCurrentChoice, "CurrentChoice", Single, 0)                                             \
    FIELD(Ctr, m_Choices, "Choices", Multi, {}, .Element("XContainer"))

class XContainerSelector : public XContainer
{
    QOR_CONTAINER(XS_XCONTAINERSELECTOR)
public:
    // The current choice; a choice past the end reports "nChoice < nCount"
    // and a null one "pChoices[nChoice] != 0", both giving null.
    XContainer* GetCurrent() const;
};

// A named reference to a container resolved at run time. The resolved
// target is never archived: the archive holds only the name.
#define XS_XEXTERNALREFERENCE(CLASS, FIELD)                                                                 \
    CLASS(XExternalReference, XContainer, "{C3F194F2-F890-4ED9-AC21-3FCB02FA051D}", 0)                      \
    FIELD(String, m_strResourceName, "ResourceName", Single, "")                                            \
    FIELD(Ctr, m_pResolvedTarget, "ResolvedTarget", Single, nullptr, .Element("XContainer"))

class XExternalReference : public XContainer
{
    QOR_CONTAINER(XS_XEXTERNALREFERENCE)
public:
    HRESULT Write(IXObjectOutputStream* pStream) override;
};

// ---------------------------------------------------------------------------
// Render-pass and post-effect nodes

// Raw pointers to containers, not counted: whoever fills the list keeps its
// entries alive. Archived without the addresses (entries read back null).
#define XS_XDISPLAYLIST(CLASS, FIELD)                                                                       \
    CLASS(XDisplayList, XContainer, "{79CFC642-E57F-469B-8C47-8A7EA890A8EE}", 0)                            \
    FIELD(Pointer, m_Children, "Children", Multi, {})

XS_PLAIN_CLASS(XDisplayList, XContainer, XS_XDISPLAYLIST)

#define XS_XUNFILTEREDDISPLAYLIST(CLASS, FIELD)                                                             \
    CLASS(XUnfilteredDisplayList, XContainer, "{1AAE6D7E-3C5D-48CA-90A6-843CBE376957}", 0)                  \
    FIELD(Uint32, m_DisplayListStream, "DisplayListStream", Multi, {})

XS_PLAIN_CLASS(XUnfilteredDisplayList, XContainer, XS_XUNFILTEREDDISPLAYLIST)

#define XS_XRENDERCOPY(CLASS, FIELD)                                                                        \
    CLASS(XRenderCopy, XShape, "{DB38E73B-29E7-4F11-8C38-8FAFEA88297A}", 0)                                 \
    FIELD(Ctr, m_pImage, "Image", Single, nullptr, .Element("XImage"))

XS_PLAIN_CLASS(XRenderCopy, XShape, XS_XRENDERCOPY)

#define XS_XRENDERSETTARGET(CLASS, FIELD) CLASS(XRenderSetTarget, XShape, "{E80445E4-3879-4EEC-9134-87A0103E538A}", 0)

XS_PLAIN_CLASS(XRenderSetTarget, XShape, XS_XRENDERSETTARGET)

#define XS_XBLUREFFECT(CLASS, FIELD)                                                                        \
    CLASS(XBlurEffect, XShape, "{9347EB99-17A2-45DD-86E4-F665E0F12720}", 0)                                 \
    FIELD(Color4ub, m_BlendColour, "BlendColour", Single, (XColor4ub{255, 255, 255, 96}))                   \
    FIELD(Uint32, m_uBlurSeparation, "BlurSeparation", Single, 1)                                           \
    FIELD(Color4ub, m_FeedbackColour, "FeedbackColour", Single, (XColor4ub{255, 255, 255, 255}))

XS_PLAIN_CLASS(XBlurEffect, XShape, XS_XBLUREFFECT)

#define XS_XFOCUSBLURSHAPE(CLASS, FIELD) CLASS(XFocusBlurShape, XShape, "{9E6D41B2-A8EF-4EBE-A463-28565669502B}", 0)

XS_PLAIN_CLASS(XFocusBlurShape, XShape, XS_XFOCUSBLURSHAPE)

#define XS_XBLOOMSHAPE(CLASS, FIELD) CLASS(XBloomShape, XShape, "{A69D7DDB-8499-4109-A552-AFD7C84A65BD}", 0)

XS_PLAIN_CLASS(XBloomShape, XShape, XS_XBLOOMSHAPE)

// ---------------------------------------------------------------------------
// Export attributes and the info node: data archives carry for tools.

enum ExportAttributeType : uint32_t
{
    kExportAttributeNone = 0,
    kExportAttributeString = 1,
    kExportAttributeInt = 2,
    kExportAttributeFloat = 3,
    kExportAttribureBool = 4,
};
inline constexpr const char* c_apszExportAttributeType[] = {"kExportAttributeNone", "kExportAttributeString",
                                                              "kExportAttributeInt", "kExportAttributeFloat",
                                                              "kExportAttribureBool", nullptr};

#define XS_XEXPORTATTRIBUTE(CLASS, FIELD)                                                                   \
    CLASS(XExportAttribute, XContainer, "{EC8D36C7-5EC4-4D1E-9B62-752347C48FD3}", 0)                        \
    FIELD(String, m_strAttributeName, "AttributeName", Single, "")                                          \
    FIELD(String, m_strQorObjectName, "QorObjectName", Single, "")                                          \
    FIELD(Enum, m_eAttributeType, "AttributeType", Single, kExportAttributeNone,                            \
          .Enum("ExportAttributeType", c_apszExportAttributeType))

XS_PLAIN_CLASS(XExportAttribute, XContainer, XS_XEXPORTATTRIBUTE)

#define XS_XEXPORTATTRIBUTEINT(CLASS, FIELD)                                                                \
    CLASS(XExportAttributeInt, XExportAttribute, "{3A944E12-533B-48BB-83C4-31F9C721F51B}", 0)               \
    FIELD(Int32, m_nIntAttribute, "IntAttribute", Single, 0)

XS_PLAIN_CLASS(XExportAttributeInt, XExportAttribute, XS_XEXPORTATTRIBUTEINT)

#define XS_XEXPORTATTRIBUTEBOOL(CLASS, FIELD)                                                               \
    CLASS(XExportAttributeBool, XExportAttribute, "{0BAE18FF-3243-4D48-840D-845F6DAD0385}", 0)              \
    FIELD(Bool, m_bBoolAttribute, "BoolAttribute", Single, false)

XS_PLAIN_CLASS(XExportAttributeBool, XExportAttribute, XS_XEXPORTATTRIBUTEBOOL)

#define XS_XEXPORTATTRIBUTESTRING(CLASS, FIELD)                                                             \
    CLASS(XExportAttributeString, XExportAttribute, "{3D4352B8-BCF3-4844-8A9A-02B0255EEB90}", 0)            \
    FIELD(String, m_strStringAttribute, "StringAttribute", Single, "")

XS_PLAIN_CLASS(XExportAttributeString, XExportAttribute, XS_XEXPORTATTRIBUTESTRING)

#define XS_XEXPORTATTRIBUTEFLOAT(CLASS, FIELD)                                                              \
    CLASS(XExportAttributeFloat, XExportAttribute, "{E868B773-F15E-4E58-BCA4-56C584D2A5AA}", 0)             \
    FIELD(Float32, m_fFloatAttribute, "FloatAttribute", Single, 0.0f)

XS_PLAIN_CLASS(XExportAttributeFloat, XExportAttribute, XS_XEXPORTATTRIBUTEFLOAT)

#define XS_XQORINFONODE(CLASS, FIELD)                                                                       \
    CLASS(XQorInfoNode, XContainer, "{E6FBE86E-C6DD-4383-A13D-D1409DFCB6E2}", 0)                            \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XExportAttribute"))

XS_PLAIN_CLASS(XQorInfoNode, XContainer, XS_XQORINFONODE)

// ---------------------------------------------------------------------------
// Particle bases: the particle system derives its modules, emitters and
// effects from these.

#define XS_XPFXMODULEBASE(CLASS, FIELD)                                                                     \
    CLASS(XPfxModuleBase, XContainer, "{E92688FA-C763-4AFB-95C1-77970AB27C38}", 0)                          \
    FIELD(Bool, m_bEnabled, "Enabled", Single, true)

XS_PLAIN_CLASS(XPfxModuleBase, XContainer, XS_XPFXMODULEBASE)

#define XS_XPFXEMITTERBASE(CLASS, FIELD)                                                                    \
    CLASS(XPfxEmitterBase, XNode, "{225F9819-4C8D-4F0F-9016-DDE102BAB067}", 3)                              \
    FIELD(Bool, m_bEnabled, "Enabled", Single, true)                                                        \
    FIELD(Ctr, m_Children, "Children", Multi, {}, .Element("XNode").Schema(2))                              \
    FIELD(FourCC, m_uPassTag, "PassTag", Single, 0, .Schema(3))

XS_PLAIN_CLASS(XPfxEmitterBase, XNode, XS_XPFXEMITTERBASE)

// An effect node; its children are its emitters and other nodes. The world
// position and rotation are written by the cull-sort each frame.
#define XS_XPFXEFFECTBASE(CLASS, FIELD)                                                                     \
    CLASS(XPfxEffectBase, XInteriorNode, "{62577B96-C5B8-4670-81F5-C4A28956C462}", 0)                       \
    FIELD(Coord3f, m_EffectWsPosition, "EffectWsPosition", Single, {}, .Transient())                        \
    FIELD(Quat, m_EffectWsRotation, "EffectWsRotation", Single, (XQuat{0.0f, 0.0f, 0.0f, 1.0f}), .Transient()) \
    FIELD(Coord3f, m_EffectPosition, "EffectPosition", Single, {})                                          \
    FIELD(Coord3f, m_EffectRotation, "EffectRotation", Single, {})

class XPfxEffectBase : public XInteriorNode
{
    QOR_CONTAINER(XS_XPFXEFFECTBASE)
public:
    // Places the effect; unlike the transform setters it does not mark the
    // node changed (the cull-sort reads the position every frame).
    void SetEffectPosition(float x, float y, float z);
    // Copies three floats into "EffectRotation"; marks nothing.
    static void SetEffectRotation(XPfxEffectBase* pEffect, const void* pValue);

    // The particle effects override these: advance by a time, and the
    // number of live particles (none here).
    virtual void Update(float fTime) {}
    virtual int32_t GetParticleCount() { return 0; }

    // Run-time state, never archived: whether the effect plays.
    uint8_t m_uPlaying = 1;
};
