// The tweak cache: small numbers for tweak datums, so that saved state can
// name the datum a payload or gadget reads its numbers from and find it
// again after a load. Numbers count up from 1 in the order of registration
// and are not reused; both directions are ordered maps that hold a reference
// on each datum. Main thread only.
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
// Drops both maps and the references they hold.
void Release();
} // namespace TweakCache
