// Reflection descriptions of the math value types: one static description
// per type, naming its fields and their primitive types, through which
// container fields of math types are written, read and printed.
#pragma once

#include "xbase/ValueTypeInfo.h"

namespace XMath
{
// Gives each described type a class of its own, because the static c_instance must be a separate
// object per type. The classes add no behaviour: the inherited constructors let the source file
// build the instance straight from a record's address, and the rest comes from
// XBase::ValueTypeInfo. A static member of the class's own type is allowed while the class is
// still incomplete. The macro ends without a semicolon, so each use supplies it.
#define QOR_DECLARE_VALUE_TYPE(Name)                                              \
    class Name : public XBase::ValueTypeInfo                                      \
    {                                                                             \
    public:                                                                       \
        using XBase::ValueTypeInfo::ValueTypeInfo;                                \
        ~Name() override = default;                                               \
        static Name c_instance;                                                   \
    }

QOR_DECLARE_VALUE_TYPE(XColor1fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor2fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor3fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor4fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor1ubTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor2ubTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor3ubTypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor4ubTypeInfo);
// The two 16-bit colours are described as one unsigned number each, so their channels are not
// visible as separate fields.
QOR_DECLARE_VALUE_TYPE(XColor4444TypeInfo);
QOR_DECLARE_VALUE_TYPE(XColor1555TypeInfo);
// Coordinates, normals and vectors share field shapes but keep separate classes: Coord3f, Normal3f
// and Vector3f all hold x, y, z at bytes 0, 4 and 8, so a type cannot be recognised from its
// layout.
QOR_DECLARE_VALUE_TYPE(XCoord1fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord2fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord3fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord4fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord1sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord2sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord3sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord4sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord1bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord2bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord3bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XCoord4bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal2fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal3fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal4fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal2sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal3sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal4sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal2bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal3bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XNormal4bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector2fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector3fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector4fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector2sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector3sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector4sTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector2bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector3bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XVector4bTypeInfo);
QOR_DECLARE_VALUE_TYPE(XMatrix3fTypeInfo);
// Four rows of three floats, 48 bytes, with the translation row m41 to m43 starting at byte 36.
QOR_DECLARE_VALUE_TYPE(XMatrix43fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XMatrix4fTypeInfo);
QOR_DECLARE_VALUE_TYPE(XBoundSphereTypeInfo);
QOR_DECLARE_VALUE_TYPE(XBoundBoxTypeInfo);
QOR_DECLARE_VALUE_TYPE(XFrustumTypeInfo);
QOR_DECLARE_VALUE_TYPE(XRayTypeInfo);
QOR_DECLARE_VALUE_TYPE(XQuatTypeInfo);

// Kind word shared by every math value type (value-type kind, code 30).
constexpr uint16_t kMathValueKindWord = 0xE793;
} // namespace XMath
