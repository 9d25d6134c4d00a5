// What the particle methods share with the programmable-shape methods: a
// programmable geometry's vertex streams fed to the current vertex program.
#pragma once

#include <cstdint>

class XOglDrawAction;
class XPsGeoSet;

// Feeds each vertex stream of the geometry to the current vertex program's
// varying of its name. The handles are the current shape's, looked up once
// per shape; they become the action's attribute handles. Returns how many
// were bound, for XOglUnbindPsStreams.
uint32_t XOglBindPsStreams(XOglDrawAction* pThis, XPsGeoSet* pGeo);
// Switches off the streams the last XOglBindPsStreams bound.
void XOglUnbindPsStreams(XOglDrawAction* pThis, uint32_t nHandles);
