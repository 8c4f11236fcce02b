/*
 * Shows modal alerts in the key window's alert layer. It keeps a main-thread list of shown alerts
 * in order, and only the last one is unhidden. show and dismissWithClickedButtonIndex first move
 * to the main thread, then build or remove the alert, update the list and call refreshLayer, with
 * the delegate told before and after. Button taps go through tapButtonAtIndex, which reports the
 * click and then dismisses. describe and the "alert" console command present the top alert as
 * text. ProgressHUD puts a dark bezel with a spinner and a label over a view and hides it with an
 * optional fade.
 */
#include "ui/alert_view.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/console_command.h"
#include "ui/input.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace ui {

namespace {
// Alerts are shown and closed on the main thread only.
std::vector<AlertViewPtr>& shown() {
    static std::vector<AlertViewPtr> list;
    return list;
}

constexpr double kAlertWidth = 284;

}  // namespace

void AlertView::refreshLayer() {
    auto& list = shown();
    auto w = Application::shared().keyWindow();
    // Every alert except the last is hidden, so only the newest shows, and the one beneath returns
    // when it is dismissed.
    for (size_t i = 0; i < list.size(); ++i) {
        // An alert shown before any window was key appears in the first one that becomes key.
        if (w && !list[i]->superview()) list[i]->attachTo(*w);
        list[i]->setHidden(i + 1 != list.size());
    }
    if (w) {
        auto layer = w->alertLayer();
        bool any = false;
        // The dimmed layer shows only while any of its children is visible, whether that child is
        // an alert or not.
        for (auto& v : layer->subviews()) any = any || !v->isHidden();
        layer->setBackgroundColor(Color{0, 0, 0, 0.4});
        layer->setHidden(!any);
    }
}

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // The cancel button takes index 0 and the others follow it; firstOtherButtonIndex depends on
    // this order.
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = 0;
        buttonTitles_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttonTitles_.push_back(std::move(t));
    setBackgroundColor(Color::rgb255(240, 240, 240, 0.97));
    setCornerRadius(7);
    setClipsToBounds(true);
}

void AlertView::setTitle(std::string t) {
    title_ = std::move(t);
    // titleLabel_ exists only once build has run. Before show, only the stored text changes; after
    // it, every part is rebuilt.
    if (titleLabel_) build();
    markDisplayChanged();
}

void AlertView::setMessage(std::string m) {
    message_ = std::move(m);
    if (messageLabel_) build();
    markDisplayChanged();
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    if (titleLabel_) build();
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int i) const {
    return i >= 0 && i < numberOfButtons() ? buttonTitles_[static_cast<size_t>(i)] : std::string{};
}

ButtonPtr AlertView::buttonViewAtIndex(int i) const {
    return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(i)] : nullptr;
}

int AlertView::buttonIndexForTitle(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttonTitles_[static_cast<size_t>(i)] == title) return i;
    return -1;
}

int AlertView::firstOtherButtonIndex() const {
    // With buttons {"Cancel"} alone, cancel is 0 and index 1 is out of range, so -1 comes back.
    int i = cancelIndex_ == 0 ? 1 : 0;
    return i < numberOfButtons() ? i : -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
    style_ = s;
    for (auto& f : fields_) f->removeFromSuperview();
    fields_.clear();
    // Default gets no field, LoginAndPasswordInput gets two (the second one secure), and each
    // other style gets one.
    int n = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        auto f = std::make_shared<TextField>(Rect{0, 0, 260, 29});
        f->setBackgroundColor(Color::white());
        f->setBorderStyle(TextBorderStyle::Line);
        f->setFont(Font::system(14));
        bool secure = s == AlertViewStyle::SecureTextInput || (s == AlertViewStyle::LoginAndPasswordInput && i == 1);
        f->setSecureTextEntry(secure);
        fields_.push_back(f);
    }
    if (titleLabel_) build();
}

TextFieldPtr AlertView::textFieldAtIndex(int i) {
    return i >= 0 && i < static_cast<int>(fields_.size()) ? fields_[static_cast<size_t>(i)] : nullptr;
}

void AlertView::build() {
    // Its own parts are made afresh; a view the application laid in the alert (a field of its own
    // before the text styles existed) stays, over them.
    std::vector<ViewPtr> laidIn;
    // Iterates over a copy, because removeFromSuperview changes subviews() during the loop.
    for (auto& v : std::vector<ViewPtr>(subviews()))
        if (v == titleLabel_ || v == messageLabel_ || std::find(fields_.begin(), fields_.end(), v) != fields_.end() ||
            std::find(buttons_.begin(), buttons_.end(), v) != buttons_.end())
            v->removeFromSuperview();
        else
            laidIn.push_back(v);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setText(title_);
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setText(message_);
    messageLabel_->setFont(Font::system(15));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
    addSubview(messageLabel_);
    for (auto& f : fields_) addSubview(f);
    buttons_.clear();
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::make(Button::Type::Custom);
        b->setTitle(buttonTitles_[static_cast<size_t>(i)]);
        b->setTitleColor(Color::rgb255(0, 122, 255));
        b->setTitleColor(Color::rgb255(0, 80, 200), Highlighted);
        b->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
        b->setTag(i);
        b->setBorderWidth(0.5);
        b->setBorderColor(Color::lightGray());
        b->addAction(TouchUpInside, [weak, i](Control&) {
            if (auto self = std::static_pointer_cast<AlertView>(weak.lock())) self->tapButtonAtIndex(i);
        });
        buttons_.push_back(b);
        addSubview(b);
    }
    // Views the application laid in go back in front of the rebuilt parts.
    for (auto& v : laidIn) bringSubviewToFront(v);
    layoutSubviews();
}

void AlertView::layoutSubviews() {
    if (!titleLabel_) return;
    // Content starts 16 from the top, and labels are inset 16 on each side of 284, which leaves
    // 252.
    double w = kAlertWidth, y = 16, inner = w - 32;
    auto place = [&](const LabelPtr& l) {
        // An empty label gets zero height and no gap after it.
        if (l->text().empty()) {
            l->setFrame({16, y, inner, 0});
            return;
        }
        // Sized by its own measurement, which the painter honours line for line.
        Size s = l->sizeThatFits({inner, 0});
        l->setFrame({16, y, inner, s.height});
        y += s.height + 6;
    };
    place(titleLabel_);
    place(messageLabel_);
    for (auto& f : fields_) {
        f->setFrame({12, y + 4, 260, 29});
        // Each field is 29 high with 4 above and 4 below, which makes 37 per field.
        y += 37;
    }
    y += 10;
    double bh = 44;
    // Exactly two buttons sit side by side, 142 wide each; any other count is stacked one per row.
    if (buttons_.size() == 2) {
        buttons_[0]->setFrame({0, y, w / 2, bh});
        buttons_[1]->setFrame({w / 2, y, w / 2, bh});
        y += bh;
    } else {
        for (auto& b : buttons_) {
            b->setFrame({0, y, w, bh});
            y += bh;
        }
    }
    // Centred in the superview when attached, otherwise in the main screen's bounds.
    Rect screen = Screen::main().bounds();
    if (auto s = superview()) screen = s->bounds();
    // An alert with a field takes the keyboard: it stands in the room above it. The field may be
    // its own or one the application laid in it.
    bool takesTyping = !fields_.empty() || std::any_of(subviews().begin(), subviews().end(), [](const ViewPtr& v) {
                           return !v->isHidden() && v->canBecomeFirstResponder();
                       });
    double room = takesTyping ? std::max(0.0, screen.height - keyboardAllowance()) : screen.height;
    // An alert 200 high in a room 480 high gets a top of 140. When the alert is taller than the
    // room, the max holds its top at 0.
    Rect f{(screen.width - w) / 2, std::max(0.0, (room - y) / 2), w, y};
    if (!(f == frame())) View::setFrame(f);
}

void AlertView::show() {
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // Off the main thread, the call is queued on the main thread and nothing changes here.
    if (!sys::RunLoop::isMainThread()) {
        sys::performOnMain([self] { self->show(); });
        return;
    }
    // Showing an alert that is already visible does nothing.
    if (visible_) return;
    visible_ = true;
    // Building comes before willPresent, so the delegate can already reach the buttons and fields.
    build();
    if (auto d = delegate()) d->willPresentAlertView(*this);
    shown().push_back(self);
    layoutSubviews();
    // refreshLayer attaches the alert to the key window if there is one, and hides the alerts
    // beneath it.
    refreshLayer();
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

Description AlertView::describe(const ScreenReading& screen) const {
    std::string out = "+-- alert: " + title_ + "\n";
    std::istringstream message(message_);
    // Blank lines only make room (for a field laid over them): they read as nothing.
    for (std::string line; std::getline(message, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) out += "| " + line + "\n";
    // Its fields and whatever else the application laid in it, each as it reads on its own, with
    // where typing goes.
    for (const auto& child : subviews()) {
        if (child == titleLabel_ || child == messageLabel_ || child->isHidden() ||
            std::find(buttons_.begin(), buttons_.end(), child) != buttons_.end())
            continue;
        std::string line = child->describe(screen).line;
        if (line.empty()) continue;
        if (child->isFirstResponder()) {
            line += " (typing goes here: type TEXT)";
        } else if (child->canBecomeFirstResponder()) {
            const Rect f = child->frameInWindow();
            // The tap point is the child's centre in window coordinates, rounded.
            line += " (tapat " + std::to_string(std::lround(f.x + f.width / 2)) + " " +
                    std::to_string(std::lround(f.y + f.height / 2)) + " to type here)";
        }
        out += "| " + line + "\n";
    }
    out += "|";
    // Buttons read as, for example, " 0:[Cancel] 1:[OK]".
    for (int i = 0; i < numberOfButtons(); ++i) out += " " + std::to_string(i) + ":[" + buttonTitleAtIndex(i) + "]";
    return {.names = {title_},
            .whole = true,
            .footer = out,
            .commands = {"alert"},
            .cover = "the alert \"" + title_ + "\"",
            .coverRemedy = "answer it first (alert N or alert TITLE)"};
}

namespace {
const ConsoleCommand::Registration kAlert{{
    .name = "alert",
    .help = "  alert N|TITLE     tap button N, or the button TITLE, of the alert on top\n",
    .after = "tab",
    .unanswered = [](const std::string& which, std::ostream& out) { out << "no alert button " << which << "\n"; },
}};
}  // namespace

bool AlertView::runConsoleCommand(const std::string& name, const std::string& which, std::ostream& out) {
    auto alerts = visibleAlerts();
    // Only the alert on top takes the command; every other alert returns false.
    if (name != "alert" || alerts.empty() || alerts.back().get() != this) return false;
    // Text with a sign or any other non-digit, such as "-1" or "1a", is looked up as a title.
    const bool digits = !which.empty() && which.find_first_not_of("0123456789") == std::string::npos;
    // More digits than an index holds name no button.
    const int index = digits && which.size() <= 9 ? std::stoi(which) : -1;
    // An unknown button is reported, but the result is still true, because the command was meant
    // for this alert.
    if (!(digits ? tapTopAlertButton(index) : tapTopAlertButton(which)))
        out << "no alert button " << which << "\n";
    return true;
}

bool AlertView::tapTopAlertButton(int index) {
    auto alerts = visibleAlerts();
    if (alerts.empty()) return false;
    // A tap on the button where it shows: an alert that is not on screen takes none.
    auto button = alerts.back()->buttonViewAtIndex(index);
    // The tap goes through Input::tap on the button view, so it only lands where the button
    // actually shows.
    return button && button->window() && Input::tap(button);
}

bool AlertView::tapTopAlertButton(const std::string& title) {
    auto alerts = visibleAlerts();
    if (alerts.empty()) return false;
    // An unknown title gives -1, which buttonViewAtIndex turns into nullptr, so the result is
    // false.
    return tapTopAlertButton(alerts.back()->buttonIndexForTitle(title));
}

void AlertView::attachTo(Window& window) {
    window.alertLayer()->addSubview(shared_from_this());
    layoutSubviews();
    // The first field takes typing as soon as the alert is attached.
    if (!fields_.empty()) fields_[0]->becomeFirstResponder();
}

void AlertView::keyWindowChanged() { refreshLayer(); }

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (!sys::RunLoop::isMainThread()) {
        sys::performOnMain([self, index, animated] { self->dismissWithClickedButtonIndex(index, animated); });
        return;
    }
    // visible_ is cleared before the delegate hears anything, so a dismiss started from inside a
    // callback returns early.
    if (!visible_) return;
    visible_ = false;
    if (auto d = delegate()) d->alertView_willDismissWithButtonIndex(*this, index);
    // Typing in the alert's fields ends before the alert leaves its window.
    endEditing();
    auto& list = shown();
    // self holds the alert alive after its list entry is gone, until this call returns.
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    removeFromSuperview();
    refreshLayer();
    if (auto d = delegate()) d->alertView_didDismissWithButtonIndex(*this, index);
}

bool AlertView::tapButtonAtIndex(int i) {
    // An index out of range, or an alert already dismissed, gives false and the delegate hears
    // nothing.
    if (!visible_ || i < 0 || i >= numberOfButtons()) return false;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->alertView_clickedButtonAtIndex(*this, i);
    dismissWithClickedButtonIndex(i, true);
    return true;
}

// Returns a copy, so callers may dismiss alerts while they walk it.
std::vector<AlertViewPtr> AlertView::visibleAlerts() { return shown(); }

void AlertView::dismissAll() {
    // The list is moved out and then cleared, because a moved-from vector's contents are
    // unspecified. These alerts are removed without any delegate callback or endEditing.
    auto list = std::move(shown());
    shown().clear();
    for (auto& a : list) {
        a->visible_ = false;
        a->removeFromSuperview();
    }
    refreshLayer();
}

// ---- ProgressHUD ----

ProgressHUD::ProgressHUD(Rect frame) : View(frame) {}

std::shared_ptr<ProgressHUD> ProgressHUD::make(const ViewPtr& over) {
    // The HUD is sized to the bounds of the view it covers, or to an empty rect, and stays hidden
    // until show.
    auto hud = std::make_shared<ProgressHUD>(over ? over->bounds() : Rect{});
    hud->ensureParts();
    hud->setHidden(true);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const ViewPtr& view, const std::string& text, bool animated) {
    if (!view) return nullptr;
    auto hud = make(view);
    hud->setLabelText(text);
    // removeOnHide makes a later hide also take the HUD out of the view.
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool ProgressHUD::hideHUDForView(const ViewPtr& view, bool animated) {
    if (!view) return false;
    bool found = false;
    // Iterates over a copy, since hide can remove a HUD from subviews().
    for (auto& v : std::vector<ViewPtr>(view->subviews()))
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(v)) {
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(animated);
            found = true;
        }
    return found;
}

void ProgressHUD::ensureParts() {
    // Parts are made once; later calls return here.
    if (bezel_) return;
    bezel_ = std::make_shared<View>();
    bezel_->setBackgroundColor(Color{0, 0, 0, 0.8});
    bezel_->setCornerRadius(10);
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    label_ = std::make_shared<Label>();
    label_->setFont(Font::boldSystem(16));
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::Center);
    addSubview(bezel_);
    bezel_->addSubview(spinner_);
    bezel_->addSubview(label_);
    layoutSubviews();
}

void ProgressHUD::setLabelText(std::string t) {
    text_ = std::move(t);
    ensureParts();
    label_->setText(text_);
    layoutSubviews();
}

void ProgressHUD::layoutSubviews() {
    if (!bezel_) return;
    Rect b = bounds();
    // The label keeps its natural size, with its width capped at the bounds minus 40.
    Size ls = text_.empty() ? Size{} : label_->sizeThatFits({});
    ls.width = std::min(ls.width, std::max(0.0, b.width - 40));
    double margin = 20;
    // A 100×20 label gives a bezel 140 wide and 37 + 4 + 20 + 40 = 101 high; with no text the
    // bezel is 77×77.
    double w = std::max(37.0, ls.width) + 2 * margin;
    double h = 37 + (ls.height > 0 ? 4 + ls.height : 0) + 2 * margin;
    bezel_->setFrame({(b.width - w) / 2, (b.height - h) / 2, w, h});
    spinner_->setFrame({(w - 37) / 2, margin, 37, 37});
    label_->setFrame({(w - ls.width) / 2, margin + 37 + 4, ls.width, ls.height});
}

void ProgressHUD::show(bool animated) {
    ensureParts();
    // Bumping the serial means a fade-out still pending from an earlier hide sees a mismatch and
    // leaves the HUD shown.
    ++hideSerial_;
    showing_ = true;
    setHidden(false);
    spinner_->startAnimating();
    if (animated) {
        setAlpha(0);
        View::animate(0.3, [&] { setAlpha(1); });
    } else {
        setAlpha(1);
    }
}

void ProgressHUD::hide(bool animated) {
    // Hides at most once per show.
    if (!showing_) return;
    showing_ = false;
    auto done = [this] {
        setHidden(true);
        spinner_->stopAnimating();
        if (removeOnHide_) removeFromSuperview();
    };
    if (!animated) {
        done();
        return;
    }
    std::uint64_t serial = ++hideSerial_;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(0.3, [&] { setAlpha(0); }, [weak, serial](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        // The completion does nothing if the HUD is gone or has been shown or hidden again since
        // this fade began.
        if (!self || self->hideSerial_ != serial) return;
        self->setHidden(true);
        self->spinner_->stopAnimating();
        if (self->removeOnHide_) self->removeFromSuperview();
    });
}

}  // namespace ui
