// The grub entity: its record sizes and name.
#include <gtest/gtest.h>

#include "grubs/Grubs/Grub.h"

TEST(GrubTest, RecordIs501Bytes)
{
    QorPtr<Grub> pGrub(QorNewTask<Grub>());
    EXPECT_EQ(pGrub->GetDataSize(), 501u);
    EXPECT_TRUE(pGrub->IsInState(kGrubState_Stable));
}
