// The animation data classes as the content tools write them: a clip
// library in exchange form (library, attribute map, clips, channels), the
// animation-kind flag records of mesh descriptors, and the paper-clip data
// (a library node with its pieces and frame-by-frame clips).
//
// Each class is one block (see xctr/XContainerDecl.h); its rows are the
// fields as archived, in field-index order. The classes carry data only:
// the clip library that mesh instances play is XAnimClipLibrary
// (XAnimClipLibrary.h), the paper-clip player XPaperClipInstance.
#pragma once

#include "anim/XSAnimUnit.h"
#include "xctr/XContainerDecl.h"
#include "xs/XS_Core.h"

// What a curve does before its first key and after its last one.
enum InfinityType : uint32_t
{
    kInfinityConstant = 0,
    kInfinityLinear = 1,
    kInfinityCycle = 2,
    kInfinityCycleRelative = 3,
    kInfinityOscillate = 4,
    kInfinityInvalid = 5,
};
inline constexpr const char* c_apszInfinityType[] = {"kInfinityConstant",      "kInfinityLinear",
                                                     "kInfinityCycle",         "kInfinityCycleRelative",
                                                     "kInfinityOscillate",     "kInfinityInvalid",
                                                     nullptr};

// The plane paper pieces move in.
enum PaperAxis : uint32_t
{
    kPaperAxis_Invalid = 0,
    kPaperAxis_X = 1, // y and z animate, x is depth
    kPaperAxis_Z = 2, // x and y animate, z is depth
};
inline constexpr const char* c_apszPaperAxis[] = {"kPaperAxis_Invalid", "kPaperAxis_X", "kPaperAxis_Z", nullptr};

enum PaperClipLibraryStatus : uint32_t
{
    kPaperLib_Invalid = 0,
    kPaperLib_NodesComplete = 1,
    kPaperLib_Complete = 2, // only complete libraries are played
};
inline constexpr const char* c_apszPaperClipLibraryStatus[] = {"kPaperLib_Invalid", "kPaperLib_NodesComplete",
                                                               "kPaperLib_Complete", nullptr};

// Bits of XExpandedAnimInfo's "Flags". The two pad names only keep each
// named flag at the position equal to its value.
enum AnimInfoFlags : uint32_t
{
    kAI_PAD0 = 0,
    kAIHasAnimatedColor = 1,
    kAIHasAnimatedAlpha = 2,
    kAI_PAD3 = 3,
    kAIHasAnimatedPlacement = 4,
};
inline constexpr const char* c_apszAnimInfoFlags[] = {"kAI_PAD0", "kAIHasAnimatedColor", "kAIHasAnimatedAlpha",
                                                      "kAI_PAD3", "kAIHasAnimatedPlacement", nullptr};

// A clip library in exchange form.
#define ANIM_XANIMCLIPLIBRARYDATA(CLASS, FIELD)                                                             \
    CLASS(XAnimClipLibraryData, XContainer, "{253EAF0A-F501-4453-88E3-643BF0B79745}", 0)                    \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pAttributeMap, "AttributeMap", Single, nullptr, .Element("XAttributeMap"))                 \
    FIELD(Ctr, m_AnimClips, "AnimClips", Multi, {}, .Element("XAnimClip"))

class XAnimClipLibraryData : public XContainer
{
    QOR_CONTAINER(ANIM_XANIMCLIPLIBRARYDATA)
public:
    XString GetName() override { return m_strName; }
};

// One clip: channel i drives attribute i of the library's attribute map.
#define ANIM_XANIMCLIP(CLASS, FIELD)                                                                        \
    CLASS(XAnimClip, XContainer, "{8DD2E4F6-99E2-4C1E-9070-4498B8F57723}", 0)                               \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Float32, m_fDuration, "Duration", Single, 0.0f)                                                   \
    FIELD(Ctr, m_AnimChannels, "AnimChannels", Multi, {}, .Element("XAnimChannel"))

class XAnimClip : public XContainer
{
    QOR_CONTAINER(ANIM_XANIMCLIP)
public:
    XString GetName() override { return m_strName; }
};

// One key curve: six floats per key (time, value, in-tangent x and y,
// out-tangent x and y).
#define ANIM_XANIMCHANNEL(CLASS, FIELD)                                                                     \
    CLASS(XAnimChannel, XContainer, "{A30A4D28-1B58-4E94-BA56-116B8FE56C60}", 0)                            \
    FIELD(Bool, m_bMustContribute, "MustContribute", Single, false)                                         \
    FIELD(Bool, m_bIsWeighted, "IsWeighted", Single, false)                                                 \
    FIELD(Bool, m_bIsStatic, "IsStatic", Single, false)                                                     \
    FIELD(Bool, m_bIsLinear, "IsLinear", Single, false)                                                     \
    FIELD(Enum, m_ePreInfinity, "PreInfinity", Single, kInfinityInvalid,                                    \
          .Enum("InfinityType", c_apszInfinityType))                                                        \
    FIELD(Enum, m_ePostInfinity, "PostInfinity", Single, kInfinityInvalid,                                  \
          .Enum("InfinityType", c_apszInfinityType))                                                        \
    FIELD(Float32, m_KeyArray, "KeyArray", Multi, {})

XS_PLAIN_CLASS(XAnimChannel, XContainer, ANIM_XANIMCHANNEL)

// The animated attributes of a library, four parallel arrays.
#define ANIM_XATTRIBUTEMAP(CLASS, FIELD)                                                                    \
    CLASS(XAttributeMap, XContainer, "{4CF6F042-9E52-4010-91BF-13B82E02E802}", 0)                           \
    FIELD(String, m_NodePath, "NodePath", Multi, {})                                                        \
    FIELD(Uint8, m_Field, "Field", Multi, {})                                                               \
    FIELD(Uint8, m_SubEntry, "SubEntry", Multi, {})                                                         \
    FIELD(Uint16, m_Flags, "Flags", Multi, {})

XS_PLAIN_CLASS(XAttributeMap, XContainer, ANIM_XATTRIBUTEMAP)

#define ANIM_XANIMINFO(CLASS, FIELD)                                                                        \
    CLASS(XAnimInfo, XContainer, "{14624473-D780-41E2-A511-FFB1086D7520}", 0)                               \
    FIELD(Bool, m_bHasAnimatedAlpha, "HasAnimatedAlpha", Single, false)                                     \
    FIELD(Bool, m_bHasAnimatedColor, "HasAnimatedColor", Single, false)

XS_PLAIN_CLASS(XAnimInfo, XContainer, ANIM_XANIMINFO)

#define ANIM_XEXPANDEDANIMINFO(CLASS, FIELD)                                                                \
    CLASS(XExpandedAnimInfo, XContainer, "{2D480BE2-E5E7-4B69-B028-607F5A52C870}", 0)                       \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0u)

XS_PLAIN_CLASS(XExpandedAnimInfo, XContainer, ANIM_XEXPANDEDANIMINFO)

// One paper clip: the key frame in full (8 values per piece), then the
// later frames holding only what changes (see XPaperClipInstance.h).
#define ANIM_XPAPERCLIP(CLASS, FIELD)                                                                       \
    CLASS(XPaperClip, XContainer, "{C5BD3A28-4209-4E63-9103-B1AD7BA14FE0}", 0)                              \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Uint16, m_uNumFrames, "NumFrames", Single, 0)                                                     \
    FIELD(Uint16, m_ActiveNodeElements, "ActiveNodeElements", Multi, {})                                    \
    FIELD(Uint16, m_NodeOffsets, "NodeOffsets", Multi, {})                                                  \
    FIELD(Uint16, m_uFrameNodeSize, "FrameNodeSize", Single, 0)                                             \
    FIELD(Uint8, m_NodeOrder, "NodeOrder", Multi, {})                                                       \
    FIELD(Int16, m_FrameData, "FrameData", Multi, {})

class XPaperClip : public XContainer
{
    QOR_CONTAINER(ANIM_XPAPERCLIP)
public:
    XString GetName() override { return m_strName; }
};

// One flat textured piece: three positions per triangle, one texture
// coordinate per position.
#define ANIM_XPAPERNODE(CLASS, FIELD)                                                                       \
    CLASS(XPaperNode, XContainer, "{EE4439B8-E0AA-435E-A44A-D2767E6C9354}", 0)                              \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Uint8, m_uTextureFrameID, "TextureFrameID", Single, 0)                                            \
    FIELD(Vector3f, m_Positions, "Positions", Multi, {})                                                    \
    FIELD(Coord2f, m_UVs, "UVs", Multi, {})

class XPaperNode : public XContainer
{
    QOR_CONTAINER(ANIM_XPAPERNODE)
public:
    XString GetName() override { return m_strName; }
};

// The paper-clip library: a scene node whose traversals process its shader.
#define ANIM_XPAPERCLIPLIBRARY(CLASS, FIELD)                                                                \
    CLASS(XPaperClipLibrary, XNode, "{1E293883-450C-4F3E-8C72-3EB56238D357}", 0)                            \
    FIELD(String, m_strLibraryName, "Name", Single, "")                                                     \
    FIELD(Ctr, m_pShader, "Shader", Single, nullptr, .Element("XSimpleShader"))                             \
    FIELD(Enum, m_eAxis, "Axis", Single, kPaperAxis_Invalid, .Enum("PaperAxis", c_apszPaperAxis))           \
    FIELD(Enum, m_eStatus, "Status", Single, kPaperLib_Invalid,                                             \
          .Enum("PaperClipLibraryStatus", c_apszPaperClipLibraryStatus))                                    \
    FIELD(Uint32, m_uNumNodes, "NumNodes", Single, 0u)                                                      \
    FIELD(Uint32, m_uNumTexFrames, "NumTexFrames", Single, 0u)                                              \
    FIELD(Uint32, m_uNumPaperClips, "NumPaperClips", Single, 0u)                                            \
    FIELD(Float32, m_fFrameTimeLength, "FrameTimeLength", Single, 0.0f)                                     \
    FIELD(Coord4f, m_FrameUVs, "FrameUVs", Multi, {})                                                       \
    FIELD(Ctr, m_PaperNodes, "PaperNodes", Multi, {}, .Element("XPaperNode"))                               \
    FIELD(Ctr, m_PaperClips, "PaperClips", Multi, {}, .Element("XPaperClip"))

class XPaperClipLibrary : public XNode
{
    QOR_CONTAINER(ANIM_XPAPERCLIPLIBRARY)
public:
    uint32_t GetNodeCount() const { return m_PaperNodes.GetCount(); }
    uint32_t GetClipCount() const { return m_PaperClips.GetCount(); }
    // The piece or clip at i, or null past the end.
    XPaperNode* GetPaperNode(uint32_t i) const;
    XPaperClip* GetPaperClip(uint32_t i) const;
};
