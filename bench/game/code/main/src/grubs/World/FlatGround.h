// The world benchmarks' ground: flat land from row 600 to the bottom and no
// visual landscape, the landscape factory restored when it goes.
#pragma once

#include <memory>

#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"

struct FlatGround
{
    explicit FlatGround(bool bIndestructible)
    {
        SetLodLandFactory(nullptr);
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        pLand->SetIndestructible(bIndestructible);
        SpanArray& rMap = pLand->GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(600);
            rMap.CloseSpan(767);
        }
    }
    ~FlatGround()
    {
        pLand.reset();
        SetLodLandFactory(pFactory);
    }
    FlatGround(const FlatGround&) = delete;
    FlatGround& operator=(const FlatGround&) = delete;

    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
};
