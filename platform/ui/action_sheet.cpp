/*
 * Builds and runs a panel of buttons that rises from the bottom of a host view. The constructor
 * orders the titles, and buildButtons turns them into a title label and one button view each, both
 * when the sheet is shown and whenever the titles change while it is up. layoutSubviews stacks
 * these parts from kTopMargin down. A tap reaches clicked through a weak reference; clicked tells
 * the delegate, then dismisses. Button indices are positions in titles_, and -1 means the sheet
 * has no cancel or destructive button.
 */
#include "ui/action_sheet.h"

#include <algorithm>

#include "ui/text.h"

namespace ui {

namespace {
const Font kTitleFont = Font::system(13);
const Font kButtonFont = Font::boldSystem(19);
constexpr double kSideMargin = 20;
}  // namespace

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::string cancelButtonTitle,
                         std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    // With "Delete", {"A", "B"} and "Cancel", titles_ becomes Delete, A, B, Cancel, with
    // destructive index 0 and cancel index 3.
    if (!destructiveButtonTitle.empty()) {
        destructiveIndex_ = 0;
        titles_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));
    if (!cancelButtonTitle.empty()) {
        // Read before the push, numberOfButtons() is the index the cancel title is about to take.
        cancelIndex_ = numberOfButtons();
        titles_.push_back(std::move(cancelButtonTitle));
    }
    setActionSheetStyle(ActionSheetStyle::Automatic);
}

void ActionSheet::setTitle(std::string t) {
    title_ = std::move(t);
    if (isShown()) buildButtons();
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle s) {
    style_ = s;
    // Only BlackOpaque is fully opaque; every other style, Automatic included, gets alpha 0.9.
    double alpha = s == ActionSheetStyle::BlackOpaque ? 1 : 0.9;
    setBackgroundColor(Color::rgb255(40, 42, 50, alpha));
}

// While hidden, the new button waits for showInView to build its view; while shown, every part is
// rebuilt at once. The result is the new button's index.
int ActionSheet::addButtonWithTitle(const std::string& title) {
    titles_.push_back(title);
    if (isShown()) buildButtons();
    return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int i) const {
    return i >= 0 && i < numberOfButtons() ? titles_[static_cast<size_t>(i)] : std::string{};
}

// An out-of-range index clears the role to -1 rather than keeping the old index.
void ActionSheet::setCancelButtonIndex(int i) { cancelIndex_ = i >= 0 && i < numberOfButtons() ? i : -1; }
void ActionSheet::setDestructiveButtonIndex(int i) { destructiveIndex_ = i >= 0 && i < numberOfButtons() ? i : -1; }

// Gives the first index that is neither cancel nor destructive, or -1 when every button has one of
// those roles.
int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

// buttons_ stays empty until the sheet is first shown, so this gives nullptr before showInView.
ButtonPtr ActionSheet::buttonViewAtIndex(int i) const {
    return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(i)] : nullptr;
}

double ActionSheet::titleHeight() const {
    if (title_.empty()) return 0;
    // The title wraps within the width between the side margins. The extra 10 is the gap below the
    // label, which layoutSubviews takes off the label's own frame again.
    double w = std::max(0.0, frame().width - 2 * kSideMargin);
    return measureText(title_, kTitleFont, w).height + 10;
}

double ActionSheet::panelHeight() const {
    // For a sheet with no title and three buttons: 20 + 0 + 3·50 + 20 = 190.
    return kTopMargin + titleHeight() + numberOfButtons() * kButtonPitch + kBottomMargin;
}

// The sheet's own parts go beneath whatever its owner laid over it.
void ActionSheet::buildButtons() {
    if (titleLabel_) titleLabel_->removeFromSuperview();
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    titleLabel_.reset();
    // Each part goes in at the next index from the bottom of the subview order, so the parts stay
    // in order and beneath anything the owner added.
    size_t at = 0;
    if (!title_.empty()) {
        titleLabel_ = View::make<Label>(Rect{}, title_);
        titleLabel_->setFont(kTitleFont);
        titleLabel_->setTextColor(Color::rgb255(220, 220, 225));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        insertSubview(titleLabel_, at++);
    }
    // The actions hold only a weak reference, so a button never keeps its sheet alive, and a tap
    // that arrives after the sheet is gone does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::make(Button::Type::Custom);
        b->setTitle(titles_[static_cast<size_t>(i)]);
        b->titleLabel()->setFont(kButtonFont);
        // Cancel and destructive buttons get white titles on dark fills; the others get dark
        // titles on a light fill.
        bool dark = i == cancelIndex_ || i == destructiveIndex_;
        b->setTitleColor(dark ? Color::white() : Color::rgb255(20, 20, 25));
        b->setBackgroundColor(i == destructiveIndex_ ? Color::rgb255(200, 40, 40)
                              : i == cancelIndex_    ? Color::rgb255(70, 72, 80)
                                                     : Color::rgb255(236, 236, 240));
        b->setCornerRadius(6);
        b->addAction(TouchUpInside, [weak, i](Control&) {
            if (auto self = std::static_pointer_cast<ActionSheet>(weak.lock())) self->clicked(i);
        });
        insertSubview(b, at++);
        buttons_.push_back(b);
    }
    layoutSubviews();
}

void ActionSheet::layoutSubviews() {
    // The base layout runs first; the title and button frames set here come after it.
    RisingPanel::layoutSubviews();
    double w = frame().width, y = kTopMargin;
    if (titleLabel_) {
        double h = titleHeight();
        titleLabel_->setFrame({kSideMargin, y, std::max(0.0, w - 2 * kSideMargin), h - 10});
        y += h;
    }
    for (auto& b : buttons_) {
        b->setFrame({kSideMargin, y, std::max(0.0, w - 2 * kSideMargin), kButtonHeight});
        y += kButtonPitch;
    }
}

void ActionSheet::showInView(const ViewPtr& host) {
    if (!host || isShown()) return;
    // Holds the sheet alive while delegate callbacks run, even if a delegate drops its own
    // reference.
    auto keep = shared_from_this();
    // The host's width is set before building, because titleHeight and layoutSubviews measure
    // against frame().width.
    setFrame({0, 0, host->bounds().width, 0});
    buildButtons();
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    RisingPanel::showInView(host, true);
    if (auto d = delegate()) d->didPresentActionSheet(*this);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!isShown()) return;
    auto keep = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (auto d = delegate()) d->actionSheet_willDismissWithButtonIndex(*this, index);
    std::weak_ptr<ActionSheet> weak = keep;
    // The completion holds only a weak reference; if the sheet is gone by then, no did-dismiss is
    // sent.
    dismiss(animated, [weak, index] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->actionSheet_didDismissWithButtonIndex(*self, index);
    });
}

// A tap on a button: the delegate hears of the click, then the sheet closes (unless the delegate
// has closed it already).
void ActionSheet::clicked(int index) {
    if (!isShown()) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->actionSheet_clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

}  // namespace ui
