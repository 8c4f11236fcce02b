/*
 * Builds the date picker's three wheels on first use, keeps the day wheel's rows matched to the
 * chosen year and month, and converts between wall-clock times and calendar days through the C
 * library's local time. ensureWheels must run before any wheel is read, so each public accessor
 * calls it first, and it ends by turning the wheels to the start date. A picked day becomes a time
 * again through onLocalDay, which keeps the start date's time of day and fraction of a second. The
 * console's "date" command turns the topmost picker's wheels through each wheel's own "pick"
 * command.
 */
#include "ui/date_picker.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <ostream>
#include <sstream>

#include "sys/clock.h"
#include "ui/console_command.h"

namespace ui {

namespace {
// The day a console command names as YYYY-MM-DD (the month and day in one digit or two).
std::optional<CalendarDay> dayWritten(const std::string& text) {
    CalendarDay day;
    char dash1 = 0, dash2 = 0;
    std::istringstream in(text);
    // Each field is read as an int up to the next dash, so "2024-3-5" gives 2024, 3 and 5. Month
    // and day are not range-checked here, and text after the day is not looked at.
    if (!(in >> day.year >> dash1 >> day.month >> dash2 >> day.day) || dash1 != '-' || dash2 != '-') return std::nullopt;
    return day;
}

const ConsoleCommand::Registration kDate{{
    .name = "date",
    .help = "  date YYYY-MM-DD   turn the date picker's wheels to that day\n",
    .after = "pick",
    .unanswered =
        [](const std::string& text, std::ostream& out) {
            // A well-formed date reaching this handler gets "no date picker shows"; anything else
            // gets the usage line.
            out << (dayWritten(text) ? "no date picker shows\n" : "usage: date YYYY-MM-DD\n");
        },
}};
}  // namespace

CalendarDay localDay(double unixTime) {
    // floor rounds negative fractional times to the earlier second: -0.5 becomes -1, where a plain
    // cast would give 0.
    std::time_t t = static_cast<std::time_t>(std::floor(unixTime));
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

double onLocalDay(double unixTime, CalendarDay day) {
    double whole = std::floor(unixTime);
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    // The time is broken down first so its hour, minute and second survive; only the date fields
    // are replaced.
    localtime_r(&t, &tm);
    tm.tm_year = day.year - 1900;
    tm.tm_mon = day.month - 1;
    tm.tm_mday = day.day;
    tm.tm_isdst = -1;  // the day's own daylight-saving rule
    // mktime normalizes an out-of-range day, so February 30 becomes March 1 or 2. The fraction is
    // added back: 1000.25 gives the new time plus 0.25.
    return static_cast<double>(std::mktime(&tm)) + (unixTime - whole);
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gets 31 rather than reading outside the table.
    if (month < 1 || month > 12) return 31;
    // Gregorian rule: 1900 is not leap (divisible by 100 but not 400), 2000 is, so February has 28
    // and 29 days.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

DatePicker::DatePicker(std::string title, Mode mode, std::optional<double> date)
    : title_(std::move(title)), mode_(mode), start_(date.value_or(sys::Clock::current().unixTime())) {
    setContentHeight(PickerView::kHeight);
}

// Parts are made on first use: children attach only once the panel is owned.
void DatePicker::ensureWheels() {
    // year_ doubles as the built flag; all three wheels are made together.
    if (year_) return;
    setDoneCancelBar(title_);
    std::vector<std::string> years, months;
    for (int y = kFirstYear; y <= kLastYear; ++y) years.push_back(std::to_string(y) + "年");
    for (int m = 1; m <= 12; ++m) months.push_back(std::to_string(m) + "月");
    year_ = View::make<PickerView>();
    month_ = View::make<PickerView>();
    day_ = View::make<PickerView>();
    year_->setRows(std::move(years));
    month_->setRows(std::move(months));
    for (auto& w : {year_, month_, day_}) contentView()->addSubview(w);
    // The callbacks hold the picker weakly, so they do not keep it alive. weak_from_this needs the
    // picker already owned by a shared_ptr. The day wheel gets no callback, since changing the day
    // never changes the row count.
    std::weak_ptr<View> weak = weak_from_this();
    auto changed = [weak](int) {
        if (auto self = std::static_pointer_cast<DatePicker>(weak.lock())) self->refreshDays();
    };
    year_->setOnSelect(changed);
    month_->setOnSelect(changed);
    // Until now layoutSubviews returned early; this gives the new wheels their frames.
    layoutSubviews();
    // Fills the day wheel through setDay's refreshDays and turns all three wheels to the start
    // date.
    setDate(start_);
}

const PickerViewPtr& DatePicker::yearWheel() {
    ensureWheels();
    return year_;
}
const PickerViewPtr& DatePicker::monthWheel() {
    ensureWheels();
    return month_;
}
const PickerViewPtr& DatePicker::dayWheel() {
    ensureWheels();
    return day_;
}

void DatePicker::layoutSubviews() {
    RisingPanel::layoutSubviews();
    if (!year_) return;
    double w = frame().width, h = PickerView::kHeight;
    // The day wheel takes the remainder so the three fill the width exactly: w = 375 gives 150,
    // round(112.5) = 113 and 112.
    double yw = std::round(w * 0.4), mw = std::round(w * 0.3);
    year_->setFrame({0, 0, yw, h});
    month_->setFrame({yw, 0, mw, h});
    day_->setFrame({yw + mw, 0, w - yw - mw, h});
}

void DatePicker::refreshDays() {
    // A negative row (none selected) counts as the first row.
    int year = kFirstYear + std::max(0, year_->selectedRow());
    int month = 1 + std::max(0, month_->selectedRow());
    int n = daysInMonth(year, month);
    // Returns early when the count already matches, so the day wheel is left as it is.
    if (day_->numberOfRows() == n) return;
    std::vector<std::string> days;
    for (int d = 1; d <= n; ++d) days.push_back(std::to_string(d) + "日");
    day_->setRows(std::move(days));
}

CalendarDay DatePicker::day() {
    ensureWheels();
    return {kFirstYear + year_->selectedRow(), 1 + month_->selectedRow(), 1 + day_->selectedRow()};
}

// Example: start at 14:30 local and wheels on 1990年 3月 1日 give 1990-03-01 14:30 local.
double DatePicker::date() { return onLocalDay(start_, day()); }

void DatePicker::setDay(CalendarDay d, bool animated) {
    ensureWheels();
    d.year = std::clamp(d.year, kFirstYear, kLastYear);
    d.month = std::clamp(d.month, 1, 12);
    year_->selectRow(d.year - kFirstYear, animated);
    month_->selectRow(d.month - 1, animated);
    // Must run before the day is selected so the wheel has that month's rows. {2023, 2, 31}
    // selects row 27, February 28.
    refreshDays();
    day_->selectRow(std::clamp(d.day, 1, daysInMonth(d.year, d.month)) - 1, animated);
}

void DatePicker::setDate(double unixTime, bool animated) { setDay(localDay(unixTime), animated); }

std::shared_ptr<DatePicker> DatePicker::show(const std::string& title, Mode mode, std::optional<double> date,
                                             const ViewPtr& origin, Done done, Cancel cancel) {
    auto picker = std::make_shared<DatePicker>(title, mode, date);
    if (origin) picker->setFrame({0, 0, origin->bounds().width, 0});
    // The picker is already owned here, as ensureWheels' weak_from_this needs.
    picker->ensureWheels();
    std::weak_ptr<DatePicker> weak = picker;
    std::weak_ptr<View> weakOrigin = origin;
    picker->setOnDone([weak, weakOrigin, done = std::move(done)] {
        auto self = weak.lock();
        // Runs only while the picker lives. The origin is passed as locked, so it is null once
        // that view has gone.
        if (done && self) done(self->date(), weakOrigin.lock());
    });
    picker->setOnCancel(std::move(cancel));
    picker->showInView(origin);
    return picker;
}

Description DatePicker::describe(const ScreenReading& screen) const {
    Description d = RisingPanel::describe(screen);
    d.commands.push_back("date");
    return d;
}

// Each wheel turns to its row in turn, the year first, so the day wheel offers the month's days.
bool DatePicker::runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) {
    // Other commands, and pickers not on top, go to the base panel.
    if (name != "date" || topPanel().get() != this) return RisingPanel::runConsoleCommand(name, args, out);
    auto day = dayWritten(args);
    if (!day) {
        out << "usage: date YYYY-MM-DD\n";
        return true;
    }
    // Labels are built from the parsed ints, so "2024-03-05" yields "3月" and "5日", as the wheels
    // write them.
    const std::string rows[] = {std::to_string(day->year) + "年", std::to_string(day->month) + "月",
                                std::to_string(day->day) + "日"};
    for (const std::string& row : rows) {
        bool turned = false;
        // Each row is offered to every wheel and stops at the first that takes it.
        for (const auto& wheel : {yearWheel(), monthWheel(), dayWheel()})
            if (!turned && wheel->runConsoleCommand("pick", row, out)) turned = true;
        // The command stops at the first row no wheel takes; rows already turned stay turned.
        // "2200-1-1" stops at once, since the years end at 2100.
        if (!turned) {
            out << "the date picker has no " << row << "\n";
            return true;
        }
    }
    return true;
}

}  // namespace ui
