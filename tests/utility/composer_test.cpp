// The composer: a short text with a live counter, typing stopped at 140 characters, and an
// emoticon panel that appends tokens.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "code/utility/UExtend/ZEZInputController.h"
#include "support/app_harness.h"
#include "ui/navigation_controller.h"
#include "ui/text_field.h"
#include "ui/text_view.h"

namespace {

const std::string k139(139, 'x');
const std::string k140(140, 'x');

class ComposerTest : public ::testing::Test {
protected:
    void SetUp() override { start("7.0"); }

    void start(const std::string& systemVersion) {
        h.reset();
        test::HarnessOptions o;
        o.systemVersion = systemVersion;
        h = std::make_unique<test::AppHarness>(o);
    }

    // Pushes a composer the way its creator would, with the text it starts with.
    std::shared_ptr<ZEZInputController> open(std::optional<std::string> text = std::nullopt) {
        auto screen = std::make_shared<ZEZInputController>();
        screen->setTextValue(std::move(text));
        screen->setBtnTitleRight("发送");
        h->tab(0)->pushViewController(screen, true);
        h->advance(1);
        return screen;
    }

    ui::TextViewPtr editor() const {
        auto all = h->findType<ui::TextView>();
        return all.empty() ? nullptr : all.front();
    }
    std::string text() const { return editor() ? editor()->text() : "(no editor)"; }
    // The counter as the screen shows it: the one text that ends in "/140".
    std::string counter() const {
        std::string found;
        for (auto& label : h->findType<ui::Label>())
            if (label->text().ends_with("/140")) found = label->text();
        return found;
    }
    // The emoticon key of that number, while the panel shows.
    ui::ViewPtr emoticon(int n) const {
        for (auto& b : h->findType<ui::Button>())
            if (b->tag() == ZEZInputController::kSmileTagBase + n) return b;
        return nullptr;
    }
    bool editing() const { return editor() && h->window().firstResponder() == editor(); }
    // The delete key, as the console presses it.
    void backspace(int times = 1) { EXPECT_EQ(h->command("backspace " + std::to_string(times)), ""); }
    // Puts the caret at the end (the text may have been set by the program).
    void caretToEnd() { EXPECT_EQ(h->command("caret end"), ""); }

    std::unique_ptr<test::AppHarness> h;
};

TEST_F(ComposerTest, OpensWithTheKeyboardAndTheCounterOfItsText) {
    struct Case {
        std::optional<std::string> text;
        std::string counter;
    };
    const Case cases[] = {{std::nullopt, "0/140"}, {"", "0/140"}, {"你好[3]😀", "6/140"}};
    for (const auto& c : cases) {
        open(c.text);
        EXPECT_EQ(text(), c.text.value_or(""));
        EXPECT_EQ(counter(), c.counter) << c.text.value_or("(none)");
        EXPECT_TRUE(editing()) << "the keyboard opens with the screen";
        h->tap("btn_nav_back");
        h->advance(1);
        EXPECT_EQ(h->stack(0).size(), 1u) << "the back button pops the composer";
    }
}

TEST_F(ComposerTest, LeavesTheKeyboardItsHeightForTheSystem) {
    struct Case {
        std::string version;
        double editorHeight;
    };
    for (const Case& c : {Case{"4.3", 190}, Case{"5.0", 154}, Case{"7.0", 154}}) {
        start(c.version);
        open();
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->frame(), (ui::Rect{5, 5, 310, c.editorHeight})) << c.version;
        auto counterLabel = h->find("0/140");
        ASSERT_TRUE(counterLabel);
        // Over the editing area's lower left corner.
        EXPECT_EQ(counterLabel->frame(), (ui::Rect{15, c.editorHeight - 15, 95, 16})) << c.version;
    }
}

TEST_F(ComposerTest, TypingStopsAt140AndDeletingGoesOn) {
    open();
    h->type(k139 + "ab");
    EXPECT_EQ(text(), k139 + "a");
    EXPECT_EQ(counter(), "140/140");
    h->type("c");
    EXPECT_EQ(text(), k139 + "a");
    backspace();
    EXPECT_EQ(text(), k139);
    EXPECT_EQ(counter(), "139/140");
    // Inside the first 140 positions typing still goes in, pushing the end past the limit.
    h->type("d");
    EXPECT_EQ(h->command("caret 3"), "");
    h->type("e");
    EXPECT_EQ(text(), "xxxe" + std::string(136, 'x') + "d");
    EXPECT_EQ(counter(), "141/140");
}

TEST_F(ComposerTest, APasteMayCarryTheTextPastTheLimitAndItCanBeCutBack) {
    open(k139);
    caretToEnd();
    h->paste("0123456789");
    EXPECT_EQ(text(), k139 + "0123456789");
    EXPECT_EQ(counter(), "149/140");
    // Nothing more goes in past the limit, neither typed nor pasted...
    h->type("z");
    h->paste("zz");
    EXPECT_EQ(counter(), "149/140");
    // ...but the overflow can be deleted from the end, back under the limit.
    backspace(10);
    EXPECT_EQ(text(), k139);
    EXPECT_EQ(counter(), "139/140");
}

TEST_F(ComposerTest, AStartingTextPastTheLimitCanBeShortened) {
    open(std::string(150, 'y'));
    EXPECT_EQ(counter(), "150/140");
    caretToEnd();
    backspace();
    EXPECT_EQ(counter(), "149/140");
    // A selection past the limit replaced by something shorter also goes through; by as much, not.
    editor()->setSelectedRange({145, 3});
    h->type("z");
    EXPECT_EQ(text(), std::string(145, 'y') + "z" + "y");
    EXPECT_EQ(counter(), "147/140");
    editor()->setSelectedRange({140, 1});
    h->type("q");
    EXPECT_EQ(text(), std::string(145, 'y') + "z" + "y");
    h->command("clear");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(counter(), "0/140");
}

TEST_F(ComposerTest, AnEmojiAtTheBoundaryIsOneCharacter) {
    open(k139);
    caretToEnd();
    h->type("😀");
    EXPECT_EQ(text(), k139 + "😀");
    EXPECT_EQ(counter(), "140/140");
    h->type("a");
    EXPECT_EQ(text(), k139 + "😀");
    // Deleting takes the emoji whole.
    backspace();
    EXPECT_EQ(text(), k139);
    EXPECT_EQ(counter(), "139/140");
}

// A character of several code points typed where the limit would cut it (one code point before
// 140) is not taken at all, never by halves; where it ends at 140 it goes in whole. The counter
// still counts code points.
TEST_F(ComposerTest, ACharacterTheLimitCannotTakeWholeIsNotTaken) {
    struct Case {
        const char* name;
        std::string character;
        size_t codePoints;
    };
    const Case cases[] = {
        {"flag", "\U0001F1E8\U0001F1F3", 2},
        {"skin tone", "\U0001F44D\U0001F3FD", 2},
        {"accent", "e\u0301", 2},
        {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("7.0");
        open(k139);
        caretToEnd();
        h->type(c.character);
        EXPECT_EQ(text(), k139);
        h->type("a" + c.character);
        EXPECT_EQ(text(), k139 + "a") << "typing goes on with what fits";
        EXPECT_EQ(counter(), "140/140");

        const std::string room(140 - c.codePoints, 'x');
        start("7.0");
        open(room);
        caretToEnd();
        h->type(c.character + "b");
        EXPECT_EQ(text(), room + c.character);
        EXPECT_EQ(counter(), "140/140");
    }
}

TEST_F(ComposerTest, TheEmoticonPanelAppendsTokensWithoutMovingTheCounter) {
    open("hi");
    EXPECT_FALSE(emoticon(3)) << "the panel is hidden until asked for";
    h->tap("btn_smile");
    EXPECT_FALSE(editing()) << "the keyboard makes way for the panel";
    auto three = emoticon(3);
    ASSERT_TRUE(three);
    h->tap(three);
    h->tap(emoticon(32));
    EXPECT_EQ(text(), "hi[3][32]");
    EXPECT_EQ(counter(), "2/140");

    // Editing again brings the keyboard back in the panel's place; the next change counts all.
    h->tap(editor());
    EXPECT_TRUE(editing());
    EXPECT_FALSE(emoticon(3));
    caretToEnd();
    backspace();
    EXPECT_EQ(text(), "hi[3][32");
    EXPECT_EQ(counter(), "8/140");
}

TEST_F(ComposerTest, AnEmoticonGoesInPastTheLimit) {
    open(k140);
    h->tap("btn_smile");
    h->tap(emoticon(12));
    EXPECT_EQ(text(), k140 + "[12]");
    EXPECT_EQ(counter(), "140/140");
}

TEST_F(ComposerTest, TheRightButtonLeavesTheTextAndTheScreen) {
    open("草稿");
    h->tap("发送");
    EXPECT_EQ(h->stack(0).size(), 2u);
    EXPECT_EQ(text(), "草稿");
}

TEST_F(ComposerTest, TheDeveloperOpensItByName) {
    h->open("ZEZInputController");
    h->advance(1);
    EXPECT_EQ(counter(), "0/140");
    EXPECT_TRUE(h->shows("发送"));
    EXPECT_TRUE(editing());
}

}  // namespace
