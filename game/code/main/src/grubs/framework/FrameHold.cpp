#include "grubs/framework/FrameHold.h"

namespace
{
// Raised and taken on the main thread, between frames.
bool g_bChanged = true;
} // namespace

namespace FrameHold
{
void MarkChanged()
{
    g_bChanged = true;
}

bool TakeChanged()
{
    const bool bChanged = g_bChanged;
    g_bChanged = false;
    return bChanged;
}
} // namespace FrameHold
