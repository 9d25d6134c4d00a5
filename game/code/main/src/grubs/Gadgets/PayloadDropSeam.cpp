/*
 * Holds the hooks that take payload drops in a pointer that is never null: SetHooks replaces null
 * with the built-in object, and a caller restoring that object gets null to pass back.
 */
#include "grubs/Gadgets/PayloadDropSeam.h"

#include "xbase/XDebug.h"

namespace
{
PayloadDropHooks g_DefaultDropHooks;
PayloadDropHooks* g_pDropHooks = &g_DefaultDropHooks;
} // namespace

PayloadDropHooks* PayloadDropSeam::SetHooks(PayloadDropHooks* pHooks)
{
    PayloadDropHooks* pPrevious = g_pDropHooks == &g_DefaultDropHooks ? nullptr : g_pDropHooks;
    g_pDropHooks = pHooks ? pHooks : &g_DefaultDropHooks;
    return pPrevious;
}

bool PayloadDropSeam::Drop(const PayloadDrop& rDrop)
{
    const bool bDropped = g_pDropHooks->Drop(rDrop);
    QOR_CHECK(bDropped, "PayloadMan::Drop refused the drop");
    return bDropped;
}
