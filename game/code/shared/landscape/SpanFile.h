// Writing ".sam" span files, the form LoadSpanFile reads: little-endian, a
// reserved word, rows, columns and node count (16 bits each), a line record
// {first node, node count} per column, then 5 bytes per node (start, end,
// element). The tests build their fixtures with it and the data generator
// writes the levels' span files with it.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class SpanArray;

// The committed map as a span file's bytes.
std::vector<uint8_t> EncodeSpanFile(const SpanArray& rSpans);
// Saves them whole or not at all (through the save helper).
HRESULT SaveSpanFile(const SpanArray& rSpans, const char* pszPath);
