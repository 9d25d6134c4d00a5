// The grub tweak data: one datum tree read from the grub file for the
// length of a match. Every load reads the file again and replaces the tree
// held before. Main thread only.
#pragma once

namespace Script
{
class Datum;
}

namespace GrubData
{
extern const char* const kGrubPath;

void Load();
void Release();
// The tree held, or null.
const Script::Datum* GetDatum();
} // namespace GrubData
