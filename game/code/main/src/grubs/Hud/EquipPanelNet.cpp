/*
 * Holds the one installed EquipPanelNet pointer; while it is null, Get answers with the built-in
 * default.
 */
#include "grubs/Hud/EquipPanelNet.h"

namespace
{
EquipPanelNet g_DefaultNet;
EquipPanelNet* g_pNet = nullptr;
} // namespace

EquipPanelNet* EquipPanelNet::Set(EquipPanelNet* pNet)
{
    EquipPanelNet* pOld = g_pNet;
    g_pNet = pNet;
    return pOld;
}

EquipPanelNet& EquipPanelNet::Get()
{
    return g_pNet ? *g_pNet : g_DefaultNet;
}
