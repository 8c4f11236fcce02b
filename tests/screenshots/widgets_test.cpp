// The platform's widgets in small scenes of their own, painted headless and compared with the
// reference pictures: the pickers on their panel, the action sheet with a toolbar, the switch, the
// text view and the keyboards of the text field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "reference_picture.h"
#include "render/painter.h"
#include "scenes.h"
#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/action_sheet.h"
#include "ui/application.h"
#include "ui/date_picker.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/list_picker.h"
#include "ui/switch.h"
#include "ui/table_view.h"
#include "ui/text_field.h"
#include "ui/text_view.h"
#include "ui/toolbar.h"
#include "ui/window.h"

namespace {

using namespace ui;

// A window on a manual clock with a form-like page under the status bar.
class WidgetScene {
public:
    // The time zone is fixed and the manual clock installed before the run loop and application
    // start, so timers, animations and dates all read the same clock on any machine.
    WidgetScene() {
        shots::fixTimeZone();
        clock_ = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock_);
        sys::RunLoop::makeCurrentMain();
        Application::shared().reset();
        Image::setResourceDirectory(TOBRIN_RESOURCES_DIR);
        window = std::make_shared<Window>(Screen::main().bounds());
        window->makeKeyAndVisible();
        // The page starts at y 20, under the status bar, and fills the rest of the 320-wide
        // window.
        page = View::make<View>(Rect{0, 20, 320, 460});
        page->setBackgroundColor(TableView::groupedBackgroundColor());
        window->addSubview(page);
        sys::RunLoop::current().drain();
    }
    // Drains pending work, then resets the application and uninstalls the clock, undoing the
    // constructor for the next shot.
    ~WidgetScene() {
        sys::RunLoop::current().drain();
        Application::shared().reset();
        sys::Clock::install(nullptr);
    }
    // A row of the page: a title on the left, as the forms lay them out.
    void row(double y, const std::string& title, const ViewPtr& field) {
        // Each cell is 40 high. Rows spaced 40 apart, as the shots use them, sit flush against
        // each other. The 50-wide title leaves the field room from x 70.
        auto cell = View::make<View>(Rect{10, y, 300, 40});
        cell->setBackgroundColor(Color::white());
        cell->setCornerRadius(6);
        auto label = View::make<Label>(Rect{10, 10, 50, 20}, title);
        label->setFont(Font::system(16));
        cell->addSubview(label);
        if (field) cell->addSubview(field);
        page->addSubview(cell);
    }
    void settle() {
        // Advances the manual clock by one second and drains, so animations and timers due within
        // it finish before painting.
        clock_->advanceSeconds(1);
        sys::RunLoop::current().drain();
    }
    render::Bitmap paint() { return render::Painter(shots::kScale).paint(*window); }

    std::shared_ptr<Window> window;
    ViewPtr page;

private:
    std::shared_ptr<sys::ManualClock> clock_;
};

// Placed at (70, 10) so it lines up beside the title of a row cell. The text defaults to empty,
// leaving the placeholder showing.
TextFieldPtr field(const std::string& placeholder, const std::string& text = {}) {
    auto f = View::make<TextField>(Rect{70, 10, 200, 20});
    f->setFont(Font::system(16));
    f->setPlaceholder(placeholder);
    f->setText(text);
    return f;
}

struct WidgetShot {
    std::string name;
    std::function<void(WidgetScene&)> build;
};

void PrintTo(const WidgetShot& shot, std::ostream* out) { *out << shot.name; }

const WidgetShot kShots[] = {
    {"widget_list_picker",
     [](WidgetScene& s) {
         auto amount = field("请选择Q币个数");
         // Disabled, so the amount is chosen only through the picker.
         amount->setEnabled(false);
         s.row(10, "QQ", field("请输入QQ号", "12345678"));
         s.row(50, "数量", amount);
         // Index 1 selects "2个Q币" in the five-entry list.
         ListPicker::show("", {"1个Q币", "2个Q币", "3个Q币", "4个Q币", "5个Q币"}, 1, s.page, {});
         s.settle();
         // The picker opens without any field taking focus.
         EXPECT_TRUE(s.window->firstResponder() == nullptr);
     }},
    {"widget_date_picker",
     [](WidgetScene& s) {
         s.row(10, "生日", View::make<Label>(Rect{70, 10, 200, 20}, "请输入您的生日"));
         // 1 March 1990, noon UTC.
         DatePicker::show("出生日期", DatePicker::Mode::Date, 636292800.0, s.page, {});
         s.settle();
     }},
    {"widget_action_sheet",
     [](WidgetScene& s) {
         // Two filler buttons give the height; a bar and a content view lie over them.
         auto sheet = std::make_shared<ActionSheet>();
         sheet->addButtonWithTitle(" ");
         sheet->addButtonWithTitle(" ");
         auto bar = View::make<Toolbar>(Rect{0, 0, 320, 44});
         // Only the middle "选择" item is given an empty action, so it acts as the sheet's title.
         bar->setItems({BarButtonItem::withTitle("取消", [] {}, BarButtonItemStyle::Plain),
                        BarButtonItem::flexibleSpace(), BarButtonItem::withTitle("选择", {}, BarButtonItemStyle::Plain),
                        BarButtonItem::flexibleSpace(), BarButtonItem::withTitle("确认", [] {}, BarButtonItemStyle::Done)});
         // The bar's 44 plus the content's 96 make a 140-high block over the filler buttons.
         auto content = View::make<View>(Rect{0, 44, 320, 96});
         content->setBackgroundColor(TableView::groupedBackgroundColor());
         sheet->addSubview(bar);
         sheet->addSubview(content);
         sheet->showInView(s.page);
         s.settle();
     }},
    {"widget_controls",
     [](WidgetScene& s) {
         auto on = View::make<Switch>(Rect{70, 5, 80, 30});
         on->setOnText("男");
         on->setOffText("女");
         auto off = View::make<Switch>(Rect{70, 5, 80, 30});
         off->setOnText("男");
         off->setOffText("女");
         // Only the second switch is set off. The first keeps the switch's initial state.
         off->setOn(false);
         s.row(10, "性别", on);
         s.row(50, "性别", off);
         auto phone = field("请输入手机号", "138");
         phone->setKeyboardType(KeyboardType::NumberPad);
         s.row(90, "手机", phone);
         s.row(130, "姓名", field("请输入姓名"));
         auto note = View::make<TextView>(Rect{10, 175, 300, 60});
         note->setText("温馨提示：100积分=1元等值货币，10元以上申请提现的粉丝，公司扣除5%手续费 ！");
         note->setTextColor(Color::red());
         note->setFont(Font::system(14));
         note->setBackgroundColor(Color::clear());
         note->setEditable(false);
         note->setScrollEnabled(false);
         note->setUserInteractionEnabled(false);
         s.page->addSubview(note);
         auto composer = View::make<TextView>(Rect{5, 240, 310, 110});
         composer->setFont(Font::system(16));
         composer->setCornerRadius(5);
         composer->setBorderWidth(2);
         composer->setBorderColor(Color{0.8, 0.8, 0.8, 1});
         composer->setText("第一行\n今天完成了三个任务[1]，积分到账");
         s.page->addSubview(composer);
         auto bar = View::make<Toolbar>(Rect{0, 416, 320, 44});
         bar->setItems({BarButtonItem::withTitle("普通", [] {}, BarButtonItemStyle::Plain), BarButtonItem::fixedSpace(10),
                        BarButtonItem::withTitle("边框", [] {}, BarButtonItemStyle::Bordered),
                        BarButtonItem::flexibleSpace(), BarButtonItem::withTitle("完成", [] {}, BarButtonItemStyle::Done)});
         s.page->addSubview(bar);
         // The number pad's field takes the typing: its pad shows at the bottom while it does.
         Input::tap(phone);
         s.settle();
         EXPECT_TRUE(phone->isFirstResponder());
     }},
};

class Widgets : public testing::TestWithParam<WidgetShot> {};

TEST_P(Widgets, MatchReference) {
    // A fresh scene for each shot, so every picture starts from a new clock and application. It is
    // destroyed only after painting.
    WidgetScene scene;
    GetParam().build(scene);
    shots::expectMatchesReference(scene.paint(), GetParam().name);
}

// The instances take the shot names, matching their reference pictures.
INSTANTIATE_TEST_SUITE_P(Platform, Widgets, testing::ValuesIn(kShots),
                         [](const testing::TestParamInfo<WidgetShot>& info) { return info.param.name; });

}  // namespace
