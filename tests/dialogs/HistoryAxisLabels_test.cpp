// The time axis of the history curve says when: through the real dialog, at the sizes users
// draw it and at the picture's size, the drawn labels never overlap or repeat, the first one
// and every one where the date changes show the date, and read in order they count forward.
#include "dialogs/DlgHistoryChart.h"

#include "HistoryDialogTestSupport.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartDateTimeAxis.h"
#include "history/HistoryInserts.h"
#include "platform/OleDate.h"

#include <QComboBox>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace {

struct RangeCase {
    std::string name;
    QDateTime from;
    QDateTime to;
    int64_t period;  // seconds between rows
};

QDateTime At(int day, int hour) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); }

std::vector<RangeCase> RangeCases()
{
    return {
        {"2 h", At(5, 10), At(5, 12), 60},
        {"a day", At(5, 0), At(5, 23), 300},
        {"3 days", At(5, 0), At(8, 0), 600},
        {"a week", At(5, 0), At(12, 0), 1800},
        {"a month", At(1, 0), At(31, 0), 3600},
        {"across midnight", At(5, 22), At(6, 2), 60},
    };
}

QDateTime FromOleDate(double date)
{
    const CalendarTime t = CalendarFromOleDate(date);
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// When a label says its tick is, the date carried over from an earlier label where it shows
// none.
std::optional<QDateTime> ReadLabel(const std::string& text, std::optional<QDate>& date)
{
    const QString label = QString::fromStdString(text);
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-MM", "yyyy"}) {
        const QDateTime when = QDateTime::fromString(label, format);
        if (when.isValid()) {
            date = when.date();
            return when;
        }
    }
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(label, format);
        if (time.isValid() && date) {
            return QDateTime(*date, time);
        }
    }
    return std::nullopt;
}

void ExpectLabelsSayWhen(const CChartAxis& times, const std::string& what)
{
    const std::vector<ChartTickLabel>& labels = times.TickLabels();
    ASSERT_GE(labels.size(), 2u) << what;
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const Rect& a = labels[i].box;
            const Rect& b = labels[j].box;
            EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                << what << ": \"" << labels[i].text << "\" overlaps \"" << labels[j].text << "\"";
        }
    }
    // Read in order, the labels count forward: none repeats what an earlier one said.
    std::optional<QDate> date;
    QDateTime previous = FromOleDate(times.GetMin()).addSecs(-1);
    for (const ChartTickLabel& label : labels) {
        const std::optional<QDateTime> when = ReadLabel(label.text, date);
        ASSERT_TRUE(when) << what << ": \"" << label.text << "\" does not say when";
        EXPECT_GT(*when, previous) << what << ": \"" << label.text << "\"";
        previous = *when;
    }
    EXPECT_LE(previous, FromOleDate(times.GetMax())) << what;
}

class HistoryAxisLabelsTest : public HistoryDialogFixture<CDlgHistoryChart> {
protected:
    HistoryAxisLabelsTest() : HistoryDialogFixture("History") {}
};

}  // namespace

TEST_F(HistoryAxisLabelsTest, LabelsSayWhenAndNeverOverlapOrRepeatAtEverySize)
{
    const std::vector<RangeCase> cases = RangeCases();
    std::vector<HistorySample> samples;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int64_t to = cases[i].to.toSecsSinceEpoch();
        for (int64_t t = cases[i].from.toSecsSinceEpoch(); t <= to; t += cases[i].period) {
            samples.push_back(Sample(t, static_cast<uint32_t>(i + 1), 1, 20 + static_cast<double>(t % 7)));
        }
    }
    ASSERT_TRUE(WriteRowsStraight(samples));
    auto dialog = Open();
    for (const QSize size : {QSize(1600, 900), QSize(1178, 525)}) {
        dialog->resize(size);
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string what = cases[i].name + " at " + std::to_string(size.width());
            dialog->DeviceCombo()->setCurrentIndex(static_cast<int>(i + 1));
            dialog->ChannelCombo()->setCurrentIndex(1);
            Query(*dialog);
            ExpectLabelsSayWhen(*dialog->Chart()->GetBottomAxis(), what);
        }
    }
    // The picture is drawn as the chart is at its size.
    CChartCtrl& chart = *dialog->Chart();
    chart.resize(800, 500);
    chart.Refresh();
    for (size_t i = 0; i < cases.size(); ++i) {
        dialog->DeviceCombo()->setCurrentIndex(static_cast<int>(i + 1));
        Query(*dialog);
        ExpectLabelsSayWhen(*chart.GetBottomAxis(), cases[i].name + " at 800");
    }
}
