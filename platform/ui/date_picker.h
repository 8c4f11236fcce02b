#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/picker_view.h"
#include "ui/rising_panel.h"

namespace ui {

// A day of the local calendar.
struct CalendarDay {
    int year = 1970, month = 1, day = 1;
    bool operator==(const CalendarDay&) const = default;
};
// The local day of a time (seconds since 1970).
CalendarDay localDay(double unixTime);
// The time on `day` at the local time of day that `unixTime` has.
double onLocalDay(double unixTime, CalendarDay day);
int daysInMonth(int year, int month);

// The date picker: a titled panel with a wheel each for the year, the month and the day, in the
// local calendar ("1990年", "3月", "1日"). It starts on a given date, today by default; done
// reports the chosen day at the start date's time of day, and the view it rose over.
class DatePicker : public RisingPanel {
public:
    // Only whole days are picked.
    enum class Mode { Date };
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;
    using Done = std::function<void(double date, const ViewPtr& origin)>;
    using Cancel = std::function<void()>;

    // Without a date the picker starts now (the clock's wall time).
    DatePicker(std::string title, Mode mode = Mode::Date, std::optional<double> date = std::nullopt);
    static std::shared_ptr<DatePicker> show(const std::string& title, Mode mode, std::optional<double> date,
                                            const ViewPtr& origin, Done done, Cancel cancel = {});

    const std::string& title() const { return title_; }
    Mode mode() const { return mode_; }
    // The wheels' day at the start date's time of day.
    double date();
    CalendarDay day();
    // Turns the wheels (clamped to the years offered and the month's days).
    void setDay(CalendarDay day, bool animated = false);
    void setDate(double unixTime, bool animated = false);

    const PickerViewPtr& yearWheel();
    const PickerViewPtr& monthWheel();
    const PickerViewPtr& dayWheel();

    void layoutSubviews() override;
    // The topmost answers the console's `date YYYY-MM-DD`, turning its wheels as a finger would.
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;

private:
    void ensureWheels();
    // The day wheel offers the days of the chosen month.
    void refreshDays();
    std::string title_;
    Mode mode_;
    double start_;
    PickerViewPtr year_, month_, day_;
};

using DatePickerPtr = std::shared_ptr<DatePicker>;

}  // namespace ui
