// The game dictionary: names that game objects keep in their state (clip,
// attachment, resource and speech names) become small integer ids, so the
// state stays plain bytes that a data snapshot copies as they are. The
// dictionary itself travels in the snapshots that ask for it, so ids keep
// their meaning when a snapshot is restored.
//
// Ids are 0, 1, 2, ... in order of first lookup and are never reused while
// the dictionary lives; kNoName stands for no name. Names compare exactly
// (byte for byte, letter case counts).
#pragma once

#include <cstdint>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Dictionary
{
constexpr uint32_t kNoName = ~0u;
// The longest name the saved form reads back.
constexpr uint32_t kMaxNameLength = 64;

// The id of the name, added when new. Outside the logical step the lookup
// is reported (and done). An empty name gives kNoName without adding
// anything; so does a name longer than kMaxNameLength (reported), which a
// saved dictionary could not hold.
uint32_t Lookup(const char* pszName);
// The name of an id: "" for kNoName, and "" (reported) for an id the
// dictionary does not hold.
void GetString(uint32_t Id, XString& rOut);
// The same without a copy: the name's bytes, valid until the dictionary
// next changes ("" for kNoName and for an id it does not hold, silently:
// for the hot loops that compare names).
const char* PeekString(uint32_t Id);
// The number of ids handed out (the codes in use).
uint32_t GetCount();

// The dictionary in its saved form: the code count, then for each code a
// present byte and, when present, the kind, the name's length and its
// bytes. Load reads the whole record before it replaces anything: a record
// that does not read leaves the dictionary as it was.
HRESULT Save(StreamWriter& rWriter);
HRESULT Load(StreamReader& rReader);

// Forgets every name.
void Shutdown();
// Forgets every name when the dictionary holds any (it is made on first
// use); every id handed out before is void afterwards.
void Reset();
// Whether the dictionary has been made (by a lookup or a load).
bool IsInitialised();
} // namespace Dictionary
