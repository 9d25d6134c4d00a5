// Data a level exporter stores beside the scene graph: the culling tree and
// its visibility matrix, the older visibility description, path-finding,
// collision, region, position, light-grid, scenery-effect, level-setting,
// detail-object and trigger-box data, and the string table. The system only
// archives these; XS_Validate.h checks the culling arrays before a walk.
#pragma once

#include <string>

#include "xs/XS_Core.h"

// A kd-tree of N nodes stored in depth-first pre-order as parallel arrays,
// and its N x N potentially-visible-set bit matrix (rows of ceil(N / 8)
// bytes, least significant bit first).
#define XS_XTREECULLNODE(CLASS, FIELD)                                                                      \
    CLASS(XTreeCullNode, XCore, "{A5F81B33-CBBC-49EE-8476-FCB5EF95A26C}", 0)                                \
    FIELD(Coord3f, m_Min, "Min", Multi, {})                                                                 \
    FIELD(Coord3f, m_Max, "Max", Multi, {})                                                                 \
    FIELD(Uint32, m_ShapeIndex, "ShapeIndex", Multi, {})                                                    \
    FIELD(Uint16, m_ShapeCount, "ShapeCount", Multi, {})                                                    \
    FIELD(Uint16, m_NextOutside, "NextOutside", Multi, {})                                                  \
    FIELD(Float32, m_Splits, "Splits", Multi, {})                                                           \
    FIELD(Uint16, m_Axes, "Axes", Multi, {})                                                                \
    FIELD(Uint8, m_PVS, "PVS", Multi, {})

// Entry i of the parallel arrays describes node i, so adding or removing a node shifts every later
// entry and changes both the rows and the columns of m_PVS. The bit for row i and column j is bit
// j % 8 of byte i * PvsRowBytes(N) + j / 8. With 10 nodes a row takes (10 + 7) / 8 = 2 bytes and
// the matrix 20; row 3, column 9 is then bit 1 of byte 3 * 2 + 1 = 7.
class XTreeCullNode : public XCore
{
    // The field list above is expanded here for the class and again by QOR_DEFINE_CONTAINER in
    // XS_ExportedImpl.cpp. A field is therefore added or changed in the list alone, and both
    // expansions follow.
    QOR_CONTAINER(XS_XTREECULLNODE)
public:
    // A node is a leaf when its entry in m_Axes holds this value. The constant has the same 16-bit
    // type as those entries.
    static constexpr uint16_t kAxisLeaf = 4;
    // The count comes from m_NextOutside alone. The other arrays carry their own counts, which
    // nothing in this class ties to this one, so it is a valid bound for them only after the
    // arrays have been checked against each other.
    uint32_t GetNodeCount() const { return m_NextOutside.GetCount(); }
    // Bytes per row of the visibility matrix of N nodes.
    static uint64_t PvsRowBytes(uint64_t nNodes) { return (nNodes + 7) / 8; }
};

// Here a node is an object of its own with single values, where XTreeCullNode spreads its nodes
// over parallel arrays. The shape index has 16 bits and so ends at 65535, while m_ShapeIndex of
// XTreeCullNode has 32. Copying an index from there to here needs a range check, or 65536 would
// turn into 0.
#define XS_XVISIBILITYDATAITEM(CLASS, FIELD)                                                                \
    CLASS(XVisibilityDataItem, XContainer, "{9DA5A578-D1B3-48F3-83E9-4676AA6EFB64}", 0)                     \
    FIELD(Coord3f, m_Min, "Min", Single, {})                                                                \
    FIELD(Coord3f, m_Max, "Max", Single, {})                                                                \
    FIELD(Uint16, m_uShapeCount, "ShapeCount", Single, 0)                                                   \
    FIELD(Uint16, m_uShapeIndex, "ShapeIndex", Single, 0)                                                   \
    FIELD(Uint16, m_uLeft, "Left", Single, 0)                                                               \
    FIELD(Uint16, m_uRight, "Right", Single, 0)

class XVisibilityDataItem : public XContainer
{
    QOR_CONTAINER(XS_XVISIBILITYDATAITEM)
};

// The element classes are given as strings, which the compiler does not compare with any class.
// Renaming XVisibilityDataItem or XShape means changing the string here as well. The same holds
// for the other Element entries below.
#define XS_XVISIBILITYDATA(CLASS, FIELD)                                                                    \
    CLASS(XVisibilityData, XContainer, "{0DDCF601-D963-4871-AEF9-63340C2BF681}", 0)                         \
    FIELD(Ctr, m_Data, "Data", Multi, {}, .Element("XVisibilityDataItem"))                                  \
    FIELD(Ctr, m_Shapes, "Shapes", Multi, {}, .Element("XShape"))

class XVisibilityData : public XContainer
{
    QOR_CONTAINER(XS_XVISIBILITYDATA)
};

// Strings as three flat arrays: the 16-bit characters of all strings, and
// per string its start in them and its length.
#define XS_XSTRINGTABLE(CLASS, FIELD)                                                                       \
    CLASS(XStringTable, XContainer, "{34CCA310-52F1-445A-9A88-86CCC2843140}", 0)                            \
    FIELD(Uint16, m_StringData, "StringData", Multi, {})                                                    \
    FIELD(Uint32, m_StringOffset, "StringOffset", Multi, {})                                                \
    FIELD(Uint16, m_StringLength, "StringLength", Multi, {})

// The offset and length arrays must stay in step, one entry each per string. Characters are stored
// without terminators, so a string's end is known only from its length. With "ab" and "cde"
// stored, the data holds 5 units, the offsets are 0 and 2 and the lengths 2 and 3. A 16-bit length
// is what limits a string to 65535 units.
class XStringTable : public XContainer
{
    QOR_CONTAINER(XS_XSTRINGTABLE)
public:
    // Counts offsets only. GetString also tests the length array, so it can still refuse an index
    // below this count when the lengths are fewer.
    uint32_t GetStringCount() const { return m_StringOffset.GetCount(); }
    // String i (offset and length counted in 16-bit units); false, and out
    // empty, when i or the string's span lies outside the arrays.
    bool GetString(uint32_t i, std::u16string* pOut) const;
    // Appends a string (at most 65535 units); false when it is longer.
    bool AppendString(const std::u16string& text);
};

// ---------------------------------------------------------------------------
// Level data

#define XS_XPATHFINDERDATA(CLASS, FIELD)                                                                    \
    CLASS(XPathFinderData, XContainer, "{C1208DDC-8144-4955-A440-2113257B10C5}", 0)                         \
    FIELD(Coord3f, m_NodePosition, "NodePosition", Multi, {})                                               \
    FIELD(Vector3f, m_NodeDirection, "NodeDirection", Multi, {})                                            \
    FIELD(Float32, m_NodeCost, "NodeCost", Multi, {})                                                       \
    FIELD(Uint16, m_EdgeIndexBase, "EdgeIndexBase", Multi, {})                                              \
    FIELD(Uint8, m_EdgeCount, "EdgeCount", Multi, {})                                                       \
    FIELD(Uint16, m_EdgeTargets, "EdgeTargets", Multi, {})                                                  \
    FIELD(Float32, m_EdgeCost, "EdgeCost", Multi, {})

// The base is XNode rather than XContainer, so this geometry can stand in the scene graph as a
// node. Vertices are bare floats and not Coord3f elements: the array's count is a number of
// floats, and at three floats a vertex a count of 12 means 4 vertices. An index has 16 bits and
// cannot reach past vertex 65535.
#define XS_XCOLLISIONGEOMETRY(CLASS, FIELD)                                                                 \
    CLASS(XCollisionGeometry, XNode, "{F61BF2D7-F882-4CDF-8893-3AA84AE16022}", 0)                           \
    FIELD(Float32, m_fRestitution, "Restitution", Single, 0.0f)                                             \
    FIELD(Float32, m_fFriction, "Friction", Single, 0.0f)                                                   \
    FIELD(Float32, m_fMass, "Mass", Single, 0.0f)                                                           \
    FIELD(Uint16, m_Indices, "Indices", Multi, {})                                                          \
    FIELD(Float32, m_Vertices, "Vertices", Multi, {})

// Centres and radii are two separate arrays joined only by position, so sphere i needs entry i in
// both. The declaration does not tie their counts, and a reader must bound i by the smaller one.
// Geometry pieces are held as a list of containers, which may be empty while spheres are present.
#define XS_XCOLLISIONDATA(CLASS, FIELD)                                                                     \
    CLASS(XCollisionData, XContainer, "{A5B702B6-4871-4065-8252-01117916FC0C}", 0)                          \
    FIELD(Coord3f, m_SphereCentres, "SphereCentres", Multi, {})                                             \
    FIELD(Float32, m_SphereRadii, "SphereRadii", Multi, {})                                                 \
    FIELD(Ctr, m_Geom, "Geom", Multi, {}, .Element("XCollisionGeometry"))

// The box is stored as one size vector with no corner or centre beside it, so its place has to
// come from elsewhere. As an XGroup it also has the children and the core of a group.
#define XS_XBOUNDBOXGROUP(CLASS, FIELD)                                                                     \
    CLASS(XBoundBoxGroup, XGroup, "{930B9E29-91DD-42B9-8C35-DD3E646A9BC4}", 0)                              \
    FIELD(Vector3f, m_Dimensions, "Dimensions", Single, {})

// Only points are stored, with no index or count beside them. Their order in the array is the one
// relation between them, so code that rewrites the list has to preserve it.
#define XS_XREGIONDATA(CLASS, FIELD)                                                                        \
    CLASS(XRegionData, XContainer, "{8C9A275B-3949-4054-BDC7-B0997E16073D}", 0)                             \
    FIELD(Coord3f, m_Vertices, "Vertices", Multi, {})

// One position is spread over five arrays and has the same index in each. Appending a position
// means appending to all five, even where a value does not matter, because one skipped entry would
// shift every later position in that array against the others.
#define XS_XPOSITIONDATA(CLASS, FIELD)                                                                      \
    CLASS(XPositionData, XContainer, "{DE034903-C8C5-451A-93A6-1353B47B69F9}", 0)                           \
    FIELD(String, m_Name, "Name", Multi, {})                                                                \
    FIELD(Uint32, m_Type, "Type", Multi, {})                                                                \
    FIELD(Coord3f, m_Pos, "Pos", Multi, {})                                                                 \
    FIELD(Vector3f, m_Dir, "Dir", Multi, {})                                                                \
    FIELD(Uint32, m_MineType, "MineType", Multi, {})

// The three sizes are 32-bit values stored apart from the colour array, and nothing here makes
// their product agree with its count. Code that relies on the product must form it in 64 bits and
// compare it with that count first: 2048 * 2048 * 2048 is 2^33, which becomes 0 in 32 bits. The
// default sizes of 0 describe an empty grid.
#define XS_XLIGHTGRID(CLASS, FIELD)                                                                         \
    CLASS(XLightGrid, XContainer, "{36AF52AF-A8F3-4BAC-8A98-3D609BA925DA}", 0)                              \
    FIELD(Coord3f, m_Min, "Min", Single, {})                                                                \
    FIELD(Coord3f, m_Max, "Max", Single, {})                                                                \
    FIELD(Uint32, m_uXSize, "XSize", Single, 0)                                                             \
    FIELD(Uint32, m_uYSize, "YSize", Single, 0)                                                             \
    FIELD(Uint32, m_uZSize, "ZSize", Single, 0)                                                             \
    FIELD(Color4ub, m_Data, "Data", Multi, {})

// The class stands at schema 2, the number at which EmitterRotation comes in and RotationSpeed is
// marked obsolete. Data of an older schema can therefore have emitter names without rotations, and
// the two counts must be compared before one index is used for both. The member
// m_ObsoleteRotationSpeed keeps the field name "RotationSpeed", since the quoted name is separate
// from the C++ one and has to stay as it is for older data.
#define XS_XSCENERYEFFECTDATA(CLASS, FIELD)                                                                 \
    CLASS(XSceneryEffectData, XContainer, "{7B9DEA4B-CADF-423D-8844-69CB88102AE8}", 2)                      \
    FIELD(String, m_strScriptName, "ScriptName", Single, "")                                                \
    FIELD(String, m_EmitterNames, "EmitterNames", Multi, {})                                                \
    FIELD(Vector3f, m_EmitterRotation, "EmitterRotation", Multi, {}, .Schema(2))                            \
    FIELD(Vector3f, m_Position, "Position", Single, {})                                                     \
    FIELD(Vector3f, m_Orientation, "Orientation", Single, {})                                               \
    FIELD(Vector3f, m_ObsoleteRotationSpeed, "RotationSpeed", Single, {}, .Obsolete(2))                     \
    FIELD(Float32, m_fMinActiveTime, "MinActiveTime", Single, 0.0f)                                         \
    FIELD(Float32, m_fMaxActiveTime, "MaxActiveTime", Single, 0.0f)                                         \
    FIELD(Float32, m_fMinInactiveTime, "MinInactiveTime", Single, 0.0f)                                     \
    FIELD(Float32, m_fMaxInactiveTime, "MaxInactiveTime", Single, 0.0f)                                     \
    FIELD(Bool, m_bTimerActivated, "TimerActivated", Single, false)                                         \
    FIELD(String, m_strSoundEffectName, "SoundEffectName", Single, "")                                      \
    FIELD(Float32, m_fWindFactor, "WindFactor", Single, 0.0f)

// Holds one set of level settings and several families of parallel arrays, told apart by their
// prefixes RefPoint, BP, PhantomSphere and PhantomBox; an index is shared only within a family.
// The class version 3 equals the highest schema number among its fields, and a new field needs a
// higher number in both places. BPBonusType belongs to schema 2 and SceneryEffects to schema 3, so
// in older data they can be empty while the other arrays are filled. BPBuildingType is signed: a
// stored -1 would read as 255 through an unsigned byte.
#define XS_DODOVORADOZUZOREDU(CLASS, FIELD)                                                                 \
    CLASS(DOdovoRadozuzoRedu, XContainer, "{8304C83C-35AD-4D23-9D15-23E5EF711E64}", 3)                      \
    FIELD(Uint8, m_uEpoch, "Epoch", Single, 0)                                                              \
    FIELD(Float32, m_fFogNear, "FogNear", Single, 0.0f)                                                     \
    FIELD(Float32, m_fFogFar, "FogFar", Single, 0.0f)                                                       \
    FIELD(Uint8, m_uFogType, "FogType", Single, 0)                                                          \
    FIELD(Uint8, m_uSkyBoxType, "SkyBoxType", Single, 0)                                                    \
    FIELD(Coord3f, m_SkyBoxPosition, "SkyBoxPosition", Single, {})                                          \
    FIELD(Uint8, m_uWaterType, "WaterType", Single, 0)                                                      \
    FIELD(Float32, m_fWaterHeight, "WaterHeight", Single, 0.0f)                                             \
    FIELD(String, m_RefPointName, "RefPointName", Multi, {})                                                \
    FIELD(Coord3f, m_RefPointPosition, "RefPointPosition", Multi, {})                                       \
    FIELD(Vector3f, m_RefPointOrientation, "RefPointOrientation", Multi, {})                                \
    FIELD(String, m_BPName, "BPName", Multi, {})                                                            \
    FIELD(Coord3f, m_BPPosition, "BPPosition", Multi, {})                                                   \
    FIELD(Bool, m_BPVictoryLocation, "BPVictoryLocation", Multi, {})                                        \
    FIELD(Int8, m_BPBuildingType, "BPBuildingType", Multi, {})                                              \
    FIELD(Uint8, m_BPBonusType, "BPBonusType", Multi, {}, .Schema(2))                                       \
    FIELD(String, m_BPBuildingName, "BPBuildingName", Multi, {})                                            \
    FIELD(Int32, m_BPBuildingPlayerId, "BPBuildingPlayerId", Multi, {})                                     \
    FIELD(Float32, m_BPBuildingOrientation, "BPBuildingOrientation", Multi, {})                             \
    FIELD(Uint8, m_BPBuildingConnections, "BPBuildingConnections", Multi, {})                               \
    FIELD(String, m_PhantomSphereName, "PhantomSphereName", Multi, {})                                      \
    FIELD(String, m_PhantomBoxName, "PhantomBoxName", Multi, {})                                            \
    FIELD(Coord3f, m_PhantomSpherePosition, "PhantomSpherePosition", Multi, {})                             \
    FIELD(Coord3f, m_PhantomBoxPosition, "PhantomBoxPosition", Multi, {})                                   \
    FIELD(Float32, m_PhantomSphereRadius, "PhantomSphereRadius", Multi, {})                                 \
    FIELD(Vector3f, m_PhantomBoxExtents, "PhantomBoxExtents", Multi, {})                                    \
    FIELD(Ctr, m_SceneryEffects, "SceneryEffects", Multi, {}, .Element("XSceneryEffectData").Schema(3))

// Object i takes its file path, script name, position, orientation and scale from entry i of the
// five arrays. Removing an object means removing that entry from each of them, or the later
// objects would pair one object's path with another's placement.
#define XS_XDETAILOBJECTSDATA(CLASS, FIELD)                                                                 \
    CLASS(XDetailObjectsData, XContainer, "{110A17B3-B61F-4D34-B553-C46C14630BA7}", 0)                      \
    FIELD(String, m_DetailObjectFilePath, "DetailObjectFilePath", Multi, {})                                \
    FIELD(String, m_DetailObjectScriptName, "DetailObjectScriptName", Multi, {})                            \
    FIELD(Vector3f, m_DetailObjectPosition, "DetailObjectPosition", Multi, {})                              \
    FIELD(Vector3f, m_DetailObjectOrientation, "DetailObjectOrientation", Multi, {})                        \
    FIELD(Vector3f, m_DetailObjectScale, "DetailObjectScale", Multi, {})

// The closing nullptr marks the end of the names, so new ones go before it. Their order matters,
// because an enum field stores a number and not the name. Being inline, the array can be defined
// in this header and included by several source files without clashing at link time.
inline constexpr const char* c_apszTriggerBoxFlags[] = {"PositionLocked", "PositionHigh", "PositionLow", nullptr};

// The flags field holds one value of the enum and not a mask of bits. With the names counted from
// 0, its default 1 is PositionHigh. The quoted field names carry prefixes such as "e" and "v",
// unlike those of the other classes here, and are part of the stored form, so they are not to be
// tidied to match.
#define XS_XTRIGGERBOX(CLASS, FIELD)                                                                        \
    CLASS(XTriggerBox, XContainer, "{8F7A5A1E-1AC1-4A9C-B9A5-DA28067C43B8}", 0)                             \
    FIELD(Enum, m_eFlags, "eFlags", Single, 1, .Enum("TriggerBoxFlags", c_apszTriggerBoxFlags))             \
    FIELD(Bool, m_bCanUsePlayerLockedCam, "bCanUsePlayerLockedCam", Single, false)                          \
    FIELD(Vector3f, m_vUpper, "vUpper", Single, {})                                                         \
    FIELD(Vector3f, m_vLower, "vLower", Single, {})                                                         \
    FIELD(Vector3f, m_vTriggerCamPos, "vTriggerCamPos", Single, {})

// These classes have nothing beyond their field lists, so one line declares each. The class name
// and base given here must agree with the CLASS row of the list: XCollisionGeometry names XNode
// and XBoundBoxGroup names XGroup in both places. A class that needs methods is written out
// instead, like XStringTable above, and every one needs its QOR_DEFINE_CONTAINER line in
// XS_ExportedImpl.cpp.
XS_PLAIN_CLASS(XPathFinderData, XContainer, XS_XPATHFINDERDATA)
XS_PLAIN_CLASS(XCollisionGeometry, XNode, XS_XCOLLISIONGEOMETRY)
XS_PLAIN_CLASS(XCollisionData, XContainer, XS_XCOLLISIONDATA)
XS_PLAIN_CLASS(XBoundBoxGroup, XGroup, XS_XBOUNDBOXGROUP)
XS_PLAIN_CLASS(XRegionData, XContainer, XS_XREGIONDATA)
XS_PLAIN_CLASS(XPositionData, XContainer, XS_XPOSITIONDATA)
XS_PLAIN_CLASS(XLightGrid, XContainer, XS_XLIGHTGRID)
XS_PLAIN_CLASS(XSceneryEffectData, XContainer, XS_XSCENERYEFFECTDATA)
XS_PLAIN_CLASS(DOdovoRadozuzoRedu, XContainer, XS_DODOVORADOZUZOREDU)
XS_PLAIN_CLASS(XDetailObjectsData, XContainer, XS_XDETAILOBJECTSDATA)
XS_PLAIN_CLASS(XTriggerBox, XContainer, XS_XTRIGGERBOX)
