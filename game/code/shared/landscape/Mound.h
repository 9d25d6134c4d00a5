// The mound added under a grub being placed: a block of land that keeps its
// full height in the middle and thins towards both ends with a cubic profile.
// Shared by the gameplay landscape (alone) and the visual landscape, which
// raises its front map over the same rows.
#pragma once

#include <cstdint>

class SpanArray;

// How many rows the mound over columns x0..x1 and rows y0..y1 (span-array
// rows, inclusive) loses at the top and at the bottom of column i.
int32_t MoundInset(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t i);
// Adds the mound's rows to the span array and commits once.
void AddMoundToSpans(SpanArray* pSpans, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
