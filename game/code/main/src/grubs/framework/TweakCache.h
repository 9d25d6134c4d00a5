// The tweak cache: small numbers for tweak datums, so that saved state can
// name the datum a payload or gadget reads its numbers from and find it
// again after a load. Numbers count up from 1 in the order of registration
// and are not reused within a round; both directions are ordered maps that
// hold a reference on each datum. Each round starts from a reset; its end
// drops the maps. Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

namespace TweakCache
{
// Enters the datum under the next number and answers that number.
uint32_t Register(const Script::Datum* pDatum);
// Removes the datum and its number: 0 on success, 2 when the datum is not
// registered or nothing ever was.
int32_t Unregister(const Script::Datum* pDatum);
// The registered datum (the cache keeps its reference); null, after a
// report, for a number not registered.
const Script::Datum* GetDatum(uint32_t nHandle);
// The datum's number; 0, after a report, for a datum not registered.
uint32_t GetHandle(const Script::Datum* pDatum);
// Counter to 0, both maps holding only the pair 0 and null; then the
// datums still loaded are registered again, so that the round's lookups
// find them: the equipment items, each followed by its "Poser" sections,
// in item order, then the six standalone payload datums. Equipment held
// across rounds would otherwise be unknown to every later lookup.
void Reset();
// Drops both maps and the references they hold: every lookup fails until
// the next reset.
void Release();
} // namespace TweakCache
