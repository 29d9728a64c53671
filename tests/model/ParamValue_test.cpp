#include "ProjectFileFixtures.h"
#include "TempDir.h"
#include "model/Device.h"
#include "model/Project.h"
#include "model/ProjectFile.h"

#include <gtest/gtest.h>

TEST(ParamValue, KnownOnlyOnceReadOrWritten)
{
    ParamItem item;
    EXPECT_FALSE(item.value.IsKnown());
    item.value.Hold(32);
    EXPECT_FALSE(item.value.IsKnown());
    EXPECT_EQ(item.value, 32);

    item.value = -5;  // read from the instrument
    EXPECT_TRUE(item.value.IsKnown());
    EXPECT_EQ(item.value, -5);
    const ParamItem copy = item;
    EXPECT_TRUE(copy.value.IsKnown());

    // Only the known value expected is replaced, state and all.
    item.lastValue.Hold(32);
    EXPECT_FALSE(item.value.ReplaceKnown(7, item.lastValue));
    EXPECT_TRUE(item.value.ReplaceKnown(-5, item.lastValue));
    EXPECT_FALSE(item.value.IsKnown());
    EXPECT_EQ(item.value, 32);

    item.value = 1;
    item.Clear();
    EXPECT_FALSE(item.value.IsKnown());
    EXPECT_EQ(item.value, 0);
}

// A project opened from its file holds the values saved in it, but none counts as read
// from the instrument.
TEST(ParamValue, OpenedProjectHoldsValuesNotRead)
{
    TempDir dir;
    CProject saved;
    auto device = MakeSmallDevice();
    for (ParamItem& item : device->m_channels[0].m_wordItems) {
        if (item.used)
            item.value = 25;
    }
    saved.AddDevice(device);
    const std::string path = dir.File("held.tvn");
    ASSERT_TRUE(SaveProjectFile(path, &saved));

    CProject opened;
    opened.m_strPath = path;
    ASSERT_EQ(OpenProjectFile(&opened), 0);
    ASSERT_EQ(opened.Devices().size(), 1u);
    int used = 0;
    for (const ParamItem& item : opened.GetDevice(0)->m_channels[0].m_wordItems) {
        if (!item.used)
            continue;
        ++used;
        EXPECT_EQ(item.value, 25);
        EXPECT_FALSE(item.value.IsKnown());
    }
    EXPECT_GT(used, 0);
}
