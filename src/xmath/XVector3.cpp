// Text output of the three-component vectors.
#include "xmath/XVector3.h"

#include "xbase/XTempString.h"
#include "xbase/XTextStream.h"

namespace
{
// Room for three components of any size; a longer text is cut and reported
// by the temporary text itself.
using VectorText = XTempString<192>;
} // namespace

XTextStream& operator<<(XTextStream& stream, const XVector3f& v)
{
    VectorText text("(%f,%f,%f)", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
    stream.WriteRaw(text);
    return stream;
}

XTextStream& operator<<(XTextStream& stream, const XVector3s& v)
{
    VectorText text("(%d,%d,%d)", static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.z));
    stream.WriteRaw(text);
    return stream;
}
