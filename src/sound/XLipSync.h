// Lip-sync tables: for each speech event, one value per variation (in the
// order of the event's "MultiSelect" values), the name hash of the sound
// definition that variation plays. A group's table is the text file
// "<media prefix><group path>.lsd":
//
//     <name>Speech/Intro/Hello</name>
//     12
//     0x1F
//     ;
//
// A "<name>" line starts an entry (the path runs from its seventh character
// to the next "<"), each following line is one unsigned 32-bit value in C
// notation (decimal, 0x hexadecimal, leading-0 octal), ";" ends the entry.
// Outside an entry other lines are skipped; an empty line or the end of the
// text ends the table, and inside an entry that is a failure. The writer
// ends the text with a line feed.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"

struct XLipSyncEntry
{
    XString Path;
    std::vector<uint32_t> Values;
};

// The name hash of a sound definition: h = 5381, then h = h * 33 ^ byte.
uint32_t XLipSyncNameHash(const char* pszName);

// Appends the entries of the text to pTable. False when the text ends inside
// an entry or holds a value that is not an unsigned 32-bit number: the
// entries before the broken one are kept.
bool XParseLipSync(const void* pData, uint32_t nSize, std::vector<XLipSyncEntry>* pTable);
