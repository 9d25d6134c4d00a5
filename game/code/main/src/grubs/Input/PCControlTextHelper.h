// Control text tags: help texts and HUD prompts carry tags such as
// "%Ctrl_Fire%" that must show the keys the player actually bound. Each
// known tag is replaced by the names of the keyboard keys that the main
// local player's top binder reads for the channels the control text file
// lists under it, translated through the GUI's language tables.
#pragma once

#include "xbase/XString.h"

namespace Script
{
class Datum;
}

namespace PCControlTextHelper
{
constexpr const char* kFileName = "scripts:/scripts/PCControlTextHelper.txt";

// Replaces every known tag in the text; coloured wraps each key name in
// the orange and white font tags instead of plain angle brackets.
void ReplaceTags(XString& rText, bool bColoured);
// The replacement of one tag: the tag itself when the file has no entry
// for it or there is no main player's binder.
void BuildControlText(const char* pszTag, XString& rOut, const char* pszPrefix, const char* pszSuffix);
// The control text file's entry named by the key (borrowed; null when the
// file or the entry is missing, reported). The file is read once and kept.
const Script::Datum* LoadHelper(const char* pszKey);
// Forgets the kept file (the next use reads it again).
void Reset();
} // namespace PCControlTextHelper
