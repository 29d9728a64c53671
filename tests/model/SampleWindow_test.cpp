/*
 * Tests SampleWindow, which keeps the newest samples together with their extremes, and
 * CDeviceChannel's alarm check, assignment and WordItem bounds.
 */
#include "model/DeviceChannel.h"
#include "model/SampleWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Expected {
    std::vector<double> samples;
    double minValue;
    double maxValue;
};

// Each push passes ten times the value as its time, so the time at each place must be 10 × the
// value.
void ExpectWindow(const SampleWindow& w, const Expected& e)
{
    ASSERT_EQ(w.count, e.samples.size());
    for (size_t i = 0; i < e.samples.size(); ++i) {
        EXPECT_EQ(w.values[i], e.samples[i]) << "sample " << i;
        EXPECT_EQ(w.times[i], e.samples[i] * 10) << "time " << i;
    }
    EXPECT_EQ(w.minValue, e.minValue);
    EXPECT_EQ(w.maxValue, e.maxValue);
}

}  // namespace

// The extremes cover the window plus the sample the last push dropped. For capacity 2 and pushes
// 10, 50, 20, 30, the window is {20, 30}, the dropped 50 keeps the max at 50, and the earlier 10
// no longer counts, so the min is 20.
TEST(SampleWindow, PushKeepsNewestAndExtremesCountTheDroppedSample)
{
    const struct {
        uint32_t capacity;
        std::vector<double> pushes;
        Expected after;
    } cases[] = {
        {3, {1, 2, 3, 4}, {{2, 3, 4}, 1, 4}},
        {5, {200}, {{200}, 0, 200}},  // a never-used window seeds the extremes with 0
        {5, {200, 201}, {{200, 201}, 200, 201}},
        {2, {10, 50, 20}, {{50, 20}, 10, 50}},
        {2, {10, 50, 20, 30}, {{20, 30}, 20, 50}},
        {1, {7, 8, 9}, {{9}, 8, 9}},
    };
    for (const auto& c : cases) {
        SampleWindow w(c.capacity);
        for (double v : c.pushes) {
            w.Push(v * 10, v);
        }
        ExpectWindow(w, c.after);
    }
}

TEST(SampleWindow, ResetMakesFreshZeroFilledArraysOfAtLeastOne)
{
    SampleWindow w(4);
    w.Push(1, 5);
    // A capacity of 0 is raised to 1.
    w.Reset(0);
    EXPECT_EQ(w.capacity, 1u);
    EXPECT_EQ(w.count, 0u);
    EXPECT_EQ(w.values, std::vector<double>{0});
}

// Setting reserved word 2 alone gives no alarm; word 1 and status-high bit 0x40 each give one.
TEST(DeviceChannel, HasAlarmLooksAtStatusHighAndFirstTwoReservedWords)
{
    CDeviceChannel channel;
    EXPECT_FALSE(channel.HasAlarm());
    channel.m_reserved[2] = 1;
    EXPECT_FALSE(channel.HasAlarm());
    channel.m_reserved[1] = 1;
    EXPECT_TRUE(channel.HasAlarm());
    channel.m_reserved[1] = 0;
    channel.m_wStatusHigh = 0x40;
    EXPECT_TRUE(channel.HasAlarm());
}

TEST(DeviceChannel, AssignmentCopiesStateButKeepsNameColourAndOwner)
{
    CDeviceChannel source;
    source.m_strName = "source";
    source.m_nPV = 123;
    source.m_wordItems[5].used = true;
    source.m_wordItems[5].nameCh = "报警1";
    source.m_wordItems[5].value = -7;
    source.m_samples.Reset(3);
    source.m_samples.Push(1, 42);

    CDeviceChannel dest;
    dest.m_strName = "dest";
    dest.m_crCurve = 0x123456;
    // Self-assignment must leave the name unchanged.
    dest = dest;
    EXPECT_EQ(dest.m_strName, "dest");
    // The name, curve colour and owner pointer stay with dest; the data, parameter table and
    // samples come from source.
    dest = source;
    EXPECT_EQ(dest.m_strName, "dest");
    EXPECT_EQ(dest.m_crCurve, 0x123456u);
    EXPECT_EQ(dest.m_pDevice, nullptr);
    EXPECT_EQ(dest.m_nPV, 123);
    EXPECT_TRUE(dest.m_wordItems[5].used);
    EXPECT_EQ(dest.m_wordItems[5].nameCh, "报警1");
    EXPECT_EQ(dest.m_wordItems[5].value, -7);
    EXPECT_EQ(dest.m_samples.capacity, 3u);
    EXPECT_EQ(dest.m_samples.values[0], 42);
    // Indices outside the table, at either end, give null.
    EXPECT_EQ(dest.WordItem(256), nullptr);
    EXPECT_EQ(dest.WordItem(-1), nullptr);
}
