/*
 * Ties the class XCallbackPublisher to its GUID and to g_XBaseUnit.
 */
#include "xbase/XCallbackPublisher.h"

#include "xbase/XBaseUnit.h"

QOR_IMPLEMENT_CLASS(XCallbackPublisher, XCallbackPublisher, &CLSID_XCallbackPublisher, &g_XBaseUnit)
