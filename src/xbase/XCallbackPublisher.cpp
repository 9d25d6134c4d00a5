#include "xbase/XCallbackPublisher.h"

extern XUnit g_XBaseUnit;

QOR_IMPLEMENT_CLASS(XCallbackPublisher, XCallbackPublisher, &CLSID_XCallbackPublisher, &g_XBaseUnit)
