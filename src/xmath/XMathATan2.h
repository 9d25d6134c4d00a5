// The math unit's two-argument arc tangent, for game logic that turns
// towards a point: every peer must steer alike, so no run-time library
// call decides an angle.
#pragma once

namespace XMath
{
// The angle of the point (x, y) from the +x axis, in (-pi, pi], through
// ApproxAtanFine on the octant's ratio (never above 1); (0, 0) gives 0.
float ATan2(float y, float x);
} // namespace XMath
