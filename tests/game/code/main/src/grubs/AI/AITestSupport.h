// The computer player's test bed: the engine's classes registered once, a
// game task manager, and a 1536 x 768 pixel landscape at two pixels per
// world unit (768 x 384 units) built column by column.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"

class AISimHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    bool m_bSimulating = false;
};

// Land is solid from a column's top (world y, below which everything is
// land) down to the bottom; a negative top leaves the column empty.
class AITestLand
{
public:
    static constexpr int32_t kWidth = 1536;
    static constexpr int32_t kHeight = 768;
    static constexpr float kWorldW = 768.0f;
    static constexpr float kWorldH = 384.0f;

    AITestLand();
    ~AITestLand();
    AITestLand(const AITestLand&) = delete;
    AITestLand& operator=(const AITestLand&) = delete;
    // One top per pixel column (world y), missing columns empty.
    void SetTops(const std::vector<float>& tops);
    void Flat(float fTop) { SetTops(std::vector<float>(size_t(kWidth), fTop)); }
    // Land wherever the predicate holds for a pixel (column, row; row 0 is
    // the top), for shapes tops cannot make: roofs, pockets, caves.
    void Build(const std::function<bool(int32_t, int32_t)>& isSolid);
    BaseLandscape& Land() { return *m_pLand; }

private:
    LodLandFactory m_pFactory = nullptr;
    std::unique_ptr<BaseLandscape> m_pLand;
};

class AIFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TaskMan* m_pTaskMan = nullptr;
    AISimHooks m_Hooks;
};
