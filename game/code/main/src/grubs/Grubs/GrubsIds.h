// Class GUIDs of the grubs' run-time classes.
#pragma once

#include "xbase/XTypes.h"

inline constexpr GUID CLSID_GrubPoserCore = {
    0x5B0C3E61, 0x2A7D, 0x4C19, {0x9E, 0x44, 0x71, 0x0D, 0xB3, 0x8A, 0x25, 0xC6}};
// The poser a grub of a match creates as its child (when its class is
// built; a grub without one draws nothing).
inline constexpr GUID CLSID_GrubPoser = {
    0x7A2E4D90, 0x1C6B, 0x4F35, {0xB8, 0x0E, 0x52, 0x9D, 0x36, 0xC1, 0x7F, 0x04}};
