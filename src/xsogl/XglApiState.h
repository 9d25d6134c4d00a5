// The GL state cache: what the draw code last gave GL for texture units,
// client arrays and the current colour, and what it wants for the next draw.
// The draw code states what it wants; a flush right before each draw call
// issues only the GL calls that change something. One record per render
// context; g_pApiState names the one of the current context (null when no
// context is current), and every operation acts on it.
#pragma once

#include <cstdint>

// Client arrays in the order of their GL enumerators (GL_VERTEX_ARRAY on).
enum XglClientArray : uint8_t
{
    kXglVertexArray = 0,
    kXglNormalArray = 1,
    kXglColorArray = 2,
    kXglIndexArray = 3,
    kXglTexCoordArray = 4, // tracked per unit instead
    kXglEdgeFlagArray = 5,
    kXglArrayCount = 6,
};

// Bits of a unit's state.
enum : uint8_t
{
    kXglUnit1D = 1 << 0,
    kXglUnit2D = 1 << 1,
    kXglUnit3D = 1 << 2,
    kXglUnitCube = 1 << 3,
    kXglUnitTargets = 0x0F,
    kXglUnitTexCoords = 1 << 4,
};

struct XglApiState
{
    uint8_t m_ApiArrays[kXglArrayCount] = {};
    uint8_t m_ApiUnits[16] = {};
    uint8_t m_WantedArrays[kXglArrayCount] = {};
    uint8_t m_WantedUnits[16] = {};
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t m_uActiveUnit = 0;
    uint8_t m_uClientActiveUnit = 0;
    uint8_t m_uImageUnitCount = 1;
    uint8_t m_uTextureUnitCount = 1;
    uint8_t m_uUnitsInUse = 0;
    // The colour last given with glColor4f, valid while m_bColorApplied is
    // set. A draw with the colour array on leaves GL's current colour
    // undefined, so it clears the flag and the next flush issues it again.
    float m_ApiColor[4] = {};
    bool m_bColorApplied = false;
};

extern XglApiState* g_pApiState;

// Reads the unit counts from GL (each clamped to 1..16).
void XglInitUnitCounts();
void XglSetActiveUnit(uint32_t n);
void XglSetClientActiveUnit(uint32_t n);
// Wants one texture target (1D, 2D or cube map) on the active unit.
void XglWantTextureTarget(uint32_t uTarget);
void XglClearTextureTargets(uint32_t uUnit);
void XglSetUnitsInUse(uint32_t n);
void XglSetColor(float r, float g, float b, float a);
// Wants a client array on or off (a GL array enumerator).
void XglWantClientArray(uint32_t uArray, bool bOn);
void XglWantTexCoordArray();
void XglClearTexCoordArray();
void XglMarkTexCoordArrayOff();
// Gives GL the wanted targets of a unit, which must be the active one.
void XglApplyUnitTargets(uint32_t uUnit);
void XglFlushTextureUnits();
void XglFlushClientArrays();
void XglFlushTexCoordArrays();
void XglFlushState();
void XglDrawArrays(uint32_t uMode, int32_t nFirst, int32_t nCount);
// XglDrawArrays, answering whether the flush before the draw found nothing
// to give GL and nothing to change in the record.
bool XglDrawArraysAfterFlush(uint32_t uMode, int32_t nFirst, int32_t nCount);
void XglDrawElements(uint32_t uMode, int32_t nCount, uint32_t uType, const void* pIndices);
void XglDisableTexCoordArrays();
// Switches the vertex, normal, colour and index arrays off in GL and in the
// record: after a program's draw the record cannot tell which are on.
void XglResetClientArrays();
void XglResetTexGen();
