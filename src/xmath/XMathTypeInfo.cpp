/*
 * Describes the layout of the math value types as constant data, so that generic code can walk a
 * value field by field without knowing its C++ type. Each use of the defining macro lays down a
 * GUID, a table of field rows and a type record that points at both and at the math unit's record,
 * then constructs the class's c_instance from the address of that record. The three constants have
 * static storage, so the pointers between them stay valid for the whole run. Field rows hold just
 * the address of a primitive description, and taking that address does not require the primitive
 * to be constructed first.
 */
#include "xmath/XMathTypeInfo.h"

#include "xbase/PrimitiveTypeInfo.h"
#include "xmath/XMathUnit.h"

namespace XMath
{
namespace
{
// Takes the array by reference so that its length is deduced from the type: passing a pointer
// instead fails to compile rather than giving a wrong count. The defining macro calls it on the
// field table it has just written, so the count packed into the record follows the rows, and
// adding or removing a row needs no second edit. For Matrix43f the twelve rows give N = 12.
template <size_t N>
constexpr uint8_t CountOf(const XBase::FieldRecord (&)[N])
{
    // The result is narrowed to eight bits, so a table may have at most 255 rows; 256 would wrap
    // to 0 without a diagnostic, because the cast is explicit. The longest table here, Matrix4f,
    // has 16.
    return static_cast<uint8_t>(N);
}
} // namespace

// Turns eleven loose values into the nested braces a GUID needs, the last eight going into its
// byte array. A type's definition passes these values inside one pair of parentheses, which makes
// them a single macro argument; the defining macro then writes QOR_VT_GUID in front of that pair,
// and the parentheses become this macro's argument list. Without them the commas would split the
// GUID over several arguments and spill into the field rows. The rows themselves contain commas
// too, which braces do not protect, and therefore travel as the variadic tail.
#define QOR_VT_GUID(a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}}

// Descriptions take their type ids in this order, the order of the table.
#define QOR_DEFINE_VALUE_TYPE(Name, pszName, uSize, uProperty, Guid, ...)                                         \
    namespace                                                                                                    \
    {                                                                                                            \
    const GUID c_guid##Name = QOR_VT_GUID Guid;                                                                  \
    const XBase::FieldRecord c_fields##Name[] = {__VA_ARGS__};                                                   \
    const TypeRecord c_record##Name = {pszName,      kMathValueKindWord, uSize,                                  \
                                       &c_guid##Name, &g_XMathUnit,                                              \
                                       XBase::MakeValueLayout(uProperty, CountOf(c_fields##Name)),              \
                                       0,            nullptr,            c_fields##Name};                        \
    }                                                                                                            \
    Name Name::c_instance(&c_record##Name);

// After the name come the size in bytes, the property value, the GUID and the field rows; a row's
// third entry is the field's byte offset. Color2f has floats at 0 and 4 and a size of 8. Frustum
// has six floats up to byte 24 and its flag there, which leaves four bytes of its 28. Sizes and
// offsets are literals, so a change to a struct must be repeated here. The property does not
// follow from the size: Color3ub and Coord3b are both 3 bytes but have 4 and 2. Color4444 and
// Color1555 differ in name and GUID alone.
QOR_DEFINE_VALUE_TYPE(XColor1fTypeInfo, "Color1f", 4, 4, (0x31F02DFD, 0x5D4D, 0x4502, 0x90, 0xA9, 0x82, 0x72, 0x97, 0x0C, 0xB4, 0x94),
    {"r", 0, 0, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor2fTypeInfo, "Color2f", 8, 4, (0x3874556C, 0xD5D6, 0x4F5E, 0xA5, 0xF8, 0x06, 0x07, 0xD8, 0x87, 0x0D, 0x79),
    {"r", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"g", 0, 4, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor3fTypeInfo, "Color3f", 12, 4, (0xF50BB895, 0x5506, 0x4652, 0xAF, 0x6B, 0x12, 0xCC, 0xDB, 0x6A, 0xF1, 0xFB),
    {"r", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"g", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"b", 0, 8, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor4fTypeInfo, "Color4f", 16, 4, (0x5E9461D7, 0x5F39, 0x455F, 0xB2, 0x95, 0x11, 0xE3, 0x05, 0x43, 0x7A, 0xD8),
    {"r", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"g", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"b", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"a", 0, 12, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor1ubTypeInfo, "Color1ub", 1, 1, (0x0082E18A, 0x212F, 0x4FC9, 0xB9, 0x8F, 0xE6, 0xE8, 0xA7, 0xF4, 0x12, 0x36),
    {"r", 0, 0, &XBase::Uint8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor2ubTypeInfo, "Color2ub", 2, 2, (0xCC4C90CC, 0xC057, 0x4DE6, 0xAA, 0x4D, 0x95, 0x5E, 0xFC, 0x7D, 0xCC, 0x49),
    {"r", 0, 0, &XBase::Uint8TypeInfo::c_instance},
    {"g", 0, 1, &XBase::Uint8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor3ubTypeInfo, "Color3ub", 3, 4, (0x388F84BD, 0x1886, 0x4187, 0x9D, 0xDD, 0x68, 0x03, 0x77, 0xE6, 0x7E, 0xBF),
    {"r", 0, 0, &XBase::Uint8TypeInfo::c_instance},
    {"g", 0, 1, &XBase::Uint8TypeInfo::c_instance},
    {"b", 0, 2, &XBase::Uint8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor4ubTypeInfo, "Color4ub", 4, 4, (0xD72ACEB0, 0xADB4, 0x4103, 0x97, 0xE5, 0x28, 0x4C, 0xFA, 0x40, 0x5F, 0x2A),
    {"r", 0, 0, &XBase::Uint8TypeInfo::c_instance},
    {"g", 0, 1, &XBase::Uint8TypeInfo::c_instance},
    {"b", 0, 2, &XBase::Uint8TypeInfo::c_instance},
    {"a", 0, 3, &XBase::Uint8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor4444TypeInfo, "Color4444", 2, 4, (0x7D8BC4D4, 0x771A, 0x4317, 0x98, 0x96, 0x34, 0x80, 0x0B, 0x35, 0x36, 0x72),
    {"color", 0, 0, &XBase::Uint16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XColor1555TypeInfo, "Color1555", 2, 4, (0x56FA75A5, 0xE36B, 0x44B3, 0x99, 0xA9, 0x60, 0xB1, 0x5D, 0x70, 0x4B, 0x83),
    {"color", 0, 0, &XBase::Uint16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord1fTypeInfo, "Coord1f", 4, 4, (0x8C5C5D79, 0xE3CF, 0x4441, 0xAE, 0x85, 0x2A, 0xD4, 0x01, 0x18, 0xEF, 0xC1),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord2fTypeInfo, "Coord2f", 8, 4, (0xE1CA01B9, 0x2AA2, 0x4361, 0x83, 0xAB, 0x05, 0xA6, 0xC4, 0x23, 0x52, 0x6F),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord3fTypeInfo, "Coord3f", 12, 4, (0x839943B5, 0xB4CE, 0x495A, 0xA9, 0x11, 0xF6, 0xC1, 0xC4, 0x3C, 0xF4, 0x65),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord4fTypeInfo, "Coord4f", 16, 4, (0xD43AFF27, 0x4AA2, 0x4A04, 0xB1, 0x00, 0x34, 0x80, 0x22, 0x31, 0xC6, 0x09),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"w", 0, 12, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord1sTypeInfo, "Coord1s", 2, 2, (0x365CF250, 0xE8E7, 0x4C33, 0xBD, 0xF4, 0x2C, 0xA6, 0xBA, 0x33, 0x6F, 0x96),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord2sTypeInfo, "Coord2s", 4, 2, (0x6046C9D2, 0x5975, 0x409E, 0x82, 0x98, 0x58, 0xC7, 0x10, 0x8C, 0x34, 0xAD),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord3sTypeInfo, "Coord3s", 6, 2, (0xC965B27B, 0x5651, 0x4F98, 0xBD, 0xB5, 0xC2, 0xF5, 0x60, 0x8A, 0xB5, 0x83),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord4sTypeInfo, "Coord4s", 8, 2, (0x4F63B1B8, 0x752B, 0x4E3D, 0x9F, 0x81, 0xAB, 0xF6, 0xA2, 0xBC, 0xC9, 0x14),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance},
    {"w", 0, 6, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord1bTypeInfo, "Coord1b", 1, 2, (0x0CD2F893, 0x4F8D, 0x4C8D, 0x98, 0xEF, 0xC1, 0xA9, 0x82, 0x30, 0x55, 0x02),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord2bTypeInfo, "Coord2b", 2, 2, (0x335513EF, 0xB926, 0x4041, 0x9F, 0x30, 0x81, 0x16, 0x9D, 0x96, 0x92, 0x5E),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord3bTypeInfo, "Coord3b", 3, 2, (0xB81F4EAF, 0xFBBE, 0x4968, 0xB5, 0x42, 0xB5, 0xCE, 0x5F, 0xFC, 0x01, 0x47),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XCoord4bTypeInfo, "Coord4b", 4, 2, (0x8702367D, 0xE1E4, 0x42F2, 0xAD, 0x47, 0xAB, 0x19, 0x5C, 0x2B, 0x56, 0xF7),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance},
    {"w", 0, 3, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal2fTypeInfo, "Normal2f", 8, 4, (0xACCF5579, 0x2CC5, 0x490C, 0x88, 0xBE, 0x8B, 0x69, 0x0E, 0x0F, 0xF6, 0x48),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal3fTypeInfo, "Normal3f", 12, 4, (0xBB138221, 0xA815, 0x4782, 0x8E, 0x0C, 0x2A, 0x77, 0x8B, 0x0A, 0x69, 0x47),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal4fTypeInfo, "Normal4f", 16, 4, (0x0A9286F0, 0x2DA0, 0x4BBC, 0xB2, 0x8E, 0xDB, 0xE4, 0x18, 0x3B, 0x88, 0xFE),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"w", 0, 12, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal2sTypeInfo, "Normal2s", 4, 2, (0x1743AAA9, 0x80F9, 0x4368, 0x88, 0x82, 0x85, 0x52, 0x3C, 0xD5, 0x7B, 0x51),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal3sTypeInfo, "Normal3s", 6, 2, (0x6930DCAA, 0x05DE, 0x46D9, 0x8B, 0x71, 0xE4, 0x4F, 0xCE, 0x76, 0xAE, 0x5E),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal4sTypeInfo, "Normal4s", 8, 2, (0x87F8C75E, 0x379B, 0x47D3, 0x96, 0x19, 0xF2, 0xE7, 0x98, 0x3C, 0xE4, 0x15),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance},
    {"w", 0, 6, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal2bTypeInfo, "Normal2b", 2, 2, (0x9EE97B90, 0x9588, 0x4EA9, 0xA1, 0x35, 0xE1, 0x00, 0x14, 0xCA, 0x58, 0xA1),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal3bTypeInfo, "Normal3b", 3, 2, (0xE90CE874, 0x18EB, 0x4559, 0x9C, 0xD9, 0xA2, 0x57, 0x22, 0x2B, 0x67, 0x40),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XNormal4bTypeInfo, "Normal4b", 4, 2, (0x06F5F6C0, 0x85E8, 0x4651, 0xBF, 0x31, 0x17, 0x52, 0x9D, 0xD9, 0x7E, 0xD5),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance},
    {"w", 0, 3, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector2fTypeInfo, "Vector2f", 8, 4, (0x7A70C78C, 0xE7AE, 0x487C, 0xB1, 0xB5, 0x33, 0x81, 0x9A, 0xEA, 0x14, 0x83),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector3fTypeInfo, "Vector3f", 12, 4, (0xFDA0E1C0, 0x003F, 0x4B28, 0x90, 0x54, 0x95, 0x02, 0x0C, 0xC7, 0xC0, 0x58),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector4fTypeInfo, "Vector4f", 16, 4, (0x65DCFF3F, 0xCEA2, 0x4177, 0x83, 0x0F, 0x13, 0xC3, 0x53, 0x3D, 0xC5, 0xAE),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"w", 0, 12, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector2sTypeInfo, "Vector2s", 4, 4, (0xFA15179A, 0x7F41, 0x49C6, 0xA2, 0xF4, 0x81, 0xFC, 0x10, 0x41, 0xA9, 0xD9),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector3sTypeInfo, "Vector3s", 6, 4, (0x57935B7D, 0x13C1, 0x4FD1, 0x87, 0x86, 0xB0, 0x48, 0x69, 0x32, 0x59, 0xB3),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector4sTypeInfo, "Vector4s", 8, 4, (0x14C4919A, 0xBB0A, 0x45F5, 0xB7, 0x94, 0x36, 0x93, 0xE5, 0x7A, 0x04, 0xF8),
    {"x", 0, 0, &XBase::Int16TypeInfo::c_instance},
    {"y", 0, 2, &XBase::Int16TypeInfo::c_instance},
    {"z", 0, 4, &XBase::Int16TypeInfo::c_instance},
    {"w", 0, 6, &XBase::Int16TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector2bTypeInfo, "Vector2b", 2, 4, (0xB64F62F9, 0xB716, 0x4A25, 0xA4, 0x49, 0xB4, 0x0E, 0xB3, 0x8E, 0x16, 0x56),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector3bTypeInfo, "Vector3b", 3, 4, (0x59D0593D, 0xB878, 0x4644, 0x90, 0xAE, 0x36, 0xEB, 0xD8, 0x14, 0xE1, 0x22),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XVector4bTypeInfo, "Vector4b", 4, 4, (0x018C80C7, 0x5C0B, 0x4D1D, 0xB4, 0xCD, 0x7A, 0x2E, 0x19, 0x05, 0x7E, 0x1E),
    {"x", 0, 0, &XBase::Int8TypeInfo::c_instance},
    {"y", 0, 1, &XBase::Int8TypeInfo::c_instance},
    {"z", 0, 2, &XBase::Int8TypeInfo::c_instance},
    {"w", 0, 3, &XBase::Int8TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XMatrix3fTypeInfo, "Matrix3f", 36, 4, (0xE16EE891, 0x5ED4, 0x4814, 0xBF, 0x8F, 0x2A, 0x18, 0xDC, 0x81, 0xF9, 0x8F),
    {"m11", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"m12", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"m13", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"m21", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"m22", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"m23", 0, 20, &XBase::Float32TypeInfo::c_instance},
    {"m31", 0, 24, &XBase::Float32TypeInfo::c_instance},
    {"m32", 0, 28, &XBase::Float32TypeInfo::c_instance},
    {"m33", 0, 32, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XMatrix43fTypeInfo, "Matrix43f", 48, 4, (0x5F02C23A, 0x771A, 0x4910, 0x90, 0x4E, 0xC6, 0x0F, 0xA3, 0xF6, 0x89, 0xF7),
    {"m11", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"m12", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"m13", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"m21", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"m22", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"m23", 0, 20, &XBase::Float32TypeInfo::c_instance},
    {"m31", 0, 24, &XBase::Float32TypeInfo::c_instance},
    {"m32", 0, 28, &XBase::Float32TypeInfo::c_instance},
    {"m33", 0, 32, &XBase::Float32TypeInfo::c_instance},
    {"m41", 0, 36, &XBase::Float32TypeInfo::c_instance},
    {"m42", 0, 40, &XBase::Float32TypeInfo::c_instance},
    {"m43", 0, 44, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XMatrix4fTypeInfo, "Matrix4f", 64, 4, (0x6834753B, 0x31FF, 0x4A1F, 0x97, 0xC6, 0x5C, 0xC3, 0x2C, 0xE1, 0x9E, 0x20),
    {"m11", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"m12", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"m13", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"m14", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"m21", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"m22", 0, 20, &XBase::Float32TypeInfo::c_instance},
    {"m23", 0, 24, &XBase::Float32TypeInfo::c_instance},
    {"m24", 0, 28, &XBase::Float32TypeInfo::c_instance},
    {"m31", 0, 32, &XBase::Float32TypeInfo::c_instance},
    {"m32", 0, 36, &XBase::Float32TypeInfo::c_instance},
    {"m33", 0, 40, &XBase::Float32TypeInfo::c_instance},
    {"m34", 0, 44, &XBase::Float32TypeInfo::c_instance},
    {"m41", 0, 48, &XBase::Float32TypeInfo::c_instance},
    {"m42", 0, 52, &XBase::Float32TypeInfo::c_instance},
    {"m43", 0, 56, &XBase::Float32TypeInfo::c_instance},
    {"m44", 0, 60, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XBoundSphereTypeInfo, "BoundSphere", 16, 4, (0x7E9C59C9, 0xC9FA, 0x48C7, 0xAC, 0xAC, 0x45, 0xAF, 0x3F, 0x17, 0xCD, 0x87),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"Radius", 0, 12, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XBoundBoxTypeInfo, "BoundBox", 24, 4, (0x1271093E, 0x0016, 0x4F9E, 0xB7, 0x25, 0xC4, 0x15, 0x42, 0xE5, 0x42, 0x77),
    {"min_x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"min_y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"min_z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"max_x", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"max_y", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"max_z", 0, 20, &XBase::Float32TypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XFrustumTypeInfo, "Frustum", 28, 4, (0x360E15F1, 0x439E, 0x4BE1, 0xB9, 0x12, 0xAB, 0x2B, 0x92, 0xC0, 0xBA, 0xED),
    {"Left", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"Right", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"Top", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"Bottom", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"Front", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"Back", 0, 20, &XBase::Float32TypeInfo::c_instance},
    {"Parallel", 0, 24, &XBase::BooleanTypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XRayTypeInfo, "Ray", 28, 4, (0x26CEA868, 0x7FD1, 0x4C16, 0xB9, 0xFC, 0xEF, 0x0E, 0xEF, 0x70, 0xD3, 0x9A),
    {"Pos_x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"Pos_y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"Pos_z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"Dir_x", 0, 12, &XBase::Float32TypeInfo::c_instance},
    {"Dir_y", 0, 16, &XBase::Float32TypeInfo::c_instance},
    {"Dir_z", 0, 20, &XBase::Float32TypeInfo::c_instance},
    {"Infinite", 0, 24, &XBase::BooleanTypeInfo::c_instance})
QOR_DEFINE_VALUE_TYPE(XQuatTypeInfo, "Quat", 16, 4, (0xF691809D, 0xF7F8, 0x4BEA, 0xA4, 0xFB, 0xDF, 0x1E, 0xAC, 0x53, 0x69, 0x73),
    {"x", 0, 0, &XBase::Float32TypeInfo::c_instance},
    {"y", 0, 4, &XBase::Float32TypeInfo::c_instance},
    {"z", 0, 8, &XBase::Float32TypeInfo::c_instance},
    {"w", 0, 12, &XBase::Float32TypeInfo::c_instance})
} // namespace XMath
