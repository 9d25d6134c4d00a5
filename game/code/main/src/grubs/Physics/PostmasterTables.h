// The postmaster's fixed data: the sensors in registration order with their
// categories and handler names, and the two classification rule lists.
#pragma once

#include <cstdint>

#include "grubs/Physics/Postmaster.h"

struct PostmasterCategory
{
    int32_t nIndex; // -1: the name is known to the sensor without an index
    const char* pszName;
    const char* pszHandler; // null: no handler
};

struct PostmasterSensorEntry
{
    const char* pszName;
    SensorType eKind;
    const char* pszMaskType;
    uint32_t uFirstCategory;
    uint32_t uCategoryCount;
};

struct PostmasterRule
{
    const char* pszSensor;
    const char* pszTag;
    const char* pszCategory;
};

extern const PostmasterCategory g_aPostmasterCategories[];
extern const PostmasterSensorEntry g_aPostmasterSensors[];
extern const uint32_t g_uPostmasterSensorCount;
extern const PostmasterRule g_aClassifyRules[];
extern const uint32_t g_aClassifyRulesCount;
extern const PostmasterRule g_aWeaponRules[];
extern const uint32_t g_aWeaponRulesCount;
extern const char* const g_apPostmasterHandlerNames[];
extern const uint32_t g_uPostmasterHandlerNameCount;
