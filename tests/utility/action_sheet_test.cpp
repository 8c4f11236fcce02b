// The action sheet with a toolbar: blank filler buttons give it its height, the toolbar holds
// "取消", the title and "确认", and the content view below it is the creator's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code/utility/UExtend/ZEZActionSheet.h"
#include "support/app_harness.h"
#include "ui/label.h"
#include "ui/navigation_controller.h"
#include "ui/table_view.h"

namespace {

// Writes down what it is told, in order.
class Recorder : public ZEZActionSheetDelegate, public ui::ActionSheetDelegate {
public:
    void didDoneBtnClicked() override { heard.push_back("done"); }
    void didCancelBtnClicked() override { heard.push_back("cancel"); }
    void actionSheet_didDismissWithButtonIndex(ui::ActionSheet&, int index) override {
        heard.push_back("dismissed " + std::to_string(index));
    }
    std::vector<std::string> heard;
};

// Implements neither operation.
class Silent : public ZEZActionSheetDelegate {};

class ActionSheetTest : public ::testing::Test {
protected:
    void SetUp() override { start("7.0"); }
    void start(const std::string& version) {
        h.reset();
        test::HarnessOptions o;
        o.systemVersion = version;
        h = std::make_unique<test::AppHarness>(o);
    }
    // Sheets rise over the whole window, as the platform shows them.
    ui::ViewPtr host() const { return h->window().shared_from_this(); }
    // Builds a sheet with a line of content and shows it over the home tab.
    ZEZActionSheetPtr show(double height, const std::string& title = "选择面额") {
        auto sheet = ZEZActionSheet::initWithHeight_WithSheetTitle(height, title);
        sheet->view()->addSubview(std::make_shared<ui::Label>(ui::Rect{10, 0, 200, 20}, "面额内容"));
        sheet->showInView(host());
        h->advance(1);
        return sheet;
    }
    bool sheetShows() const { return h->shows("确认") || h->shows("取消"); }
    // The blank buttons of the sheet, as a person would see their titles.
    static std::vector<std::string> fillers(const ui::ActionSheet& sheet) {
        std::vector<std::string> out;
        for (int i = 0; i < sheet.numberOfButtons(); ++i) out.push_back(sheet.buttonTitleAtIndex(i));
        return out;
    }

    std::unique_ptr<test::AppHarness> h;
};

TEST_F(ActionSheetTest, FillerButtonsGiveTheSheetItsHeightAndTheContentViewTheRest) {
    struct Case {
        double height;
        int buttons;
        double contentHeight;
    };
    const Case cases[] = {
        {140, 2, 96}, {139, 1, 95}, {90, 1, 46}, {89, 0, 45}, {60, 0, 16},
        // Below the toolbar: no fillers and an empty content view.
        {44, 0, 0}, {30, 0, 0}, {-20, 0, 0},
        // A height that is no number of points at all: no fillers and an empty content view.
        {NAN, 0, 0}, {INFINITY, 0, 0}, {-INFINITY, 0, 0},
    };
    for (const auto& c : cases) {
        auto sheet = show(c.height);
        EXPECT_EQ(fillers(*sheet), std::vector<std::string>(static_cast<size_t>(c.buttons), " ")) << c.height;
        EXPECT_EQ(sheet->view()->frame(), (ui::Rect{0, 44, 320, c.contentHeight})) << c.height;
        EXPECT_EQ(sheet->view()->backgroundColor(), ui::TableView::groupedBackgroundColor());
        // The sheet rises to the bottom of the screen, as high as its buttons make it.
        double sheetHeight = 40 + 50 * c.buttons;
        EXPECT_EQ(sheet->frame(), (ui::Rect{0, host()->bounds().height - sheetHeight, 320, sheetHeight})) << c.height;
        EXPECT_TRUE(h->shows("选择面额"));
        h->tap("取消");
        h->advance(1);
        EXPECT_FALSE(sheetShows()) << c.height;
    }
}

TEST_F(ActionSheetTest, TheToolbarHoldsCancelTheTitleAndConfirm) {
    for (const std::string version : {"7.0", "4.3"}) {
        start(version);
        auto sheet = show(140);
        auto bar = sheet->toolBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, 320, 44}));
        EXPECT_EQ(bar->barStyle(), ui::BarStyle::Default);
        std::vector<std::string> items;
        for (auto& item : bar->items())
            items.push_back(item->isFlexibleSpace() ? "~" : item->title() + (item->hasAction() ? "()" : ""));
        EXPECT_EQ(items, (std::vector<std::string>{"取消()", "~", "选择面额", "~", "确认()"}));
        EXPECT_EQ(bar->items()[0]->style(), ui::BarButtonItemStyle::Plain);
        EXPECT_EQ(bar->items()[2]->style(), ui::BarButtonItemStyle::Plain);
        EXPECT_EQ(bar->items()[4]->style(), ui::BarButtonItemStyle::Done);
        // The bars' own picture from system 5 on.
        auto background = bar->backgroundImage();
        EXPECT_EQ(background ? background->name : "", version == "7.0" ? "nav_bg" : "") << version;
        // The content lies over the fillers, the toolbar over the top of the sheet.
        EXPECT_TRUE(h->shows("面额内容"));
        auto cancel = h->find("取消");
        ASSERT_TRUE(cancel);
        EXPECT_LT(cancel->frame().x, h->find("选择面额")->frame().x);
    }
}

// Each button by a tap on it, and by the console's done and cancel.
TEST_F(ActionSheetTest, BothButtonsCloseTheSheetAlikeAndTellTheDelegateWhich) {
    struct Case {
        std::string button;
        std::string heard;
        bool console = false;
    };
    for (const Case& c : {Case{"确认", "done"}, Case{"取消", "cancel"}, Case{"done", "done", true},
                          Case{"cancel", "cancel", true}}) {
        auto recorder = std::make_shared<Recorder>();
        auto sheet = show(140);
        sheet->setZezDelegate(recorder);
        sheet->setDelegate(recorder);
        if (c.console)
            EXPECT_EQ(h->command(c.button), "");
        else
            h->tap(c.button);
        h->advance(1);
        EXPECT_FALSE(sheetShows()) << c.button;
        EXPECT_EQ(recorder->heard, (std::vector<std::string>{c.heard, "dismissed 0"})) << c.button;
        // A closed sheet has nothing more to report.
        c.heard == "done" ? sheet->done() : sheet->docancel();
        h->advance(1);
        EXPECT_EQ(recorder->heard.size(), 2u);
    }
}

TEST_F(ActionSheetTest, WithoutADelegateThatListensTheSheetSimplyCloses) {
    auto silent = std::make_shared<Silent>();
    for (const auto& delegate : {std::shared_ptr<ZEZActionSheetDelegate>{}, std::shared_ptr<ZEZActionSheetDelegate>{silent}})
        for (const char* button : {"确认", "取消"}) {
            auto sheet = show(90);
            sheet->setZezDelegate(delegate);
            h->tap(button);
            h->advance(1);
            EXPECT_FALSE(sheetShows()) << (delegate ? "silent delegate " : "no delegate ") << button;
        }
}

TEST_F(ActionSheetTest, HoldsItsDelegateWeakly) {
    auto sheet = show(90);
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    sheet->setZezDelegate(recorder);
    recorder.reset();
    EXPECT_TRUE(watch.expired()) << "the sheet keeps its delegate alive";
    h->tap("确认");
    h->advance(1);
    EXPECT_FALSE(sheetShows());
}

TEST_F(ActionSheetTest, TheDeveloperShowsItByName) {
    h->open("ZEZActionSheet");
    h->advance(1);
    EXPECT_TRUE(h->shows("请选择"));
    EXPECT_TRUE(h->shows("内容区域"));
    h->tap("确认");
    h->advance(1);
    EXPECT_FALSE(sheetShows());
    EXPECT_FALSE(h->shows("内容区域"));
}

}  // namespace
