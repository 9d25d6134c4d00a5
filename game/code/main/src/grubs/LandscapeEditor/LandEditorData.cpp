/*
 * Resets the switches and random object counts, but keeps the seed, land type, mask variant and
 * theme.
 */
#include "grubs/LandscapeEditor/LandEditorData.h"

void LandEditorData::ClearSettings()
{
    m_bForts = false;
    m_bLandFlag4 = false;
    m_bLandFlag5 = false;
    m_bLandFlag6 = false;
    m_bSolidOutside = false;
    m_bObjectsPlaced = false;
    m_bWaterOn = false;
    m_uMines = 0;
    m_uBarrels = 0;
    m_uPhysicsObjects = 0;
    m_uMagnets = 0;
}
