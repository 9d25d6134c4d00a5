// The text library: the language tables every displayed text comes from,
// looked up by text id (the hash of a key such as "Gui.Common.Cancel").
// One main table and any number of additional ones (a resource group's
// texts), searched main first, then the additional ones in load order.
//
// A table file: u32 byte-order marker (1 read natively: the file is in
// native order; anything else: every value is byte-reversed), u32 blob size
// n, then the blob: u32 entry count c, u32 table offset t, and at t the c
// entries {u32 text id, u32 text offset} sorted by id, the texts being
// zero-terminated UTF-8 inside the blob. A table is checked whole before it
// is used; one that fails is not loaded.
#pragma once

#include <cstdint>
#include <vector>

namespace Gui
{
struct TextEntry
{
    uint32_t uId;
    const char* pszText; // inside its blob
};

// Sets the current language, frees every table and loads the main one.
// A missing or malformed file leaves no main table (reported).
void TextLibImplLoad(uint32_t uLanguage, const char* pszPath);
// Appends a table in the main table's byte order; the language must be the
// current one (reported otherwise, and loaded all the same).
void TextLibImplLoadAdditional(uint32_t uLanguage, const char* pszPath);
// The same from bytes in memory (copied); pszName names the table in
// reports. False when the bytes are no valid table.
bool TextLibImplLoadFrom(uint32_t uLanguage, const uint8_t* pData, uint32_t uSize, const char* pszName);
bool TextLibImplLoadAdditionalFrom(uint32_t uLanguage, const uint8_t* pData, uint32_t uSize, const char* pszName);

// The main table's entry for the id, else the first additional table's
// that has it; null when none has it or no table is loaded.
const TextEntry* TextLibImplFind(uint32_t uTextId);
// The text of the id, null when no main table is loaded or no table has it.
const char* TextLibImplLookup(uint32_t uTextId);
// The translation of the key, or the very key pointer when there is none.
const char* LookupText(const char* pszKey);
// True for a pointer strictly inside a loaded blob (its first and last
// byte excluded): such texts are referenced, never copied or counted.
bool IsPooledText(const char* p);
uint32_t TextLibImplGetLanguage();
bool TextLibImplIsLoaded();
bool TextLibImplIsByteReversed();
// Frees the main and every additional table.
void TextLibImplFree();
} // namespace Gui
