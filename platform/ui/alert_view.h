#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/label.h"
#include "ui/activity_indicator.h"
#include "ui/text_field.h"

namespace ui {

class AlertView;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertView_clickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertView_willDismissWithButtonIndex(AlertView&, int buttonIndex) {}
    virtual void alertView_didDismissWithButtonIndex(AlertView&, int buttonIndex) {}
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// A modal alert: title, message, buttons (the cancel button first when there is one), optional
// text input. Shown alerts stack in the key window's alert layer, above everything the
// application puts in the window; the newest is on top and takes the taps.
class AlertView : public View {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate = {},
              std::string cancelButtonTitle = {}, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate = {},
                                           std::string cancelButtonTitle = {},
                                           std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                           std::move(cancelButtonTitle), std::move(otherButtonTitles));
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::string& message() const { return message_; }
    void setMessage(std::string m);
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(int i) const;
    int buttonIndexForTitle(const std::string& title) const;
    // The view of button i while the alert is up (what a tap on it hits), or nullptr.
    ButtonPtr buttonViewAtIndex(int i) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;

    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);
    // The input fields of the text styles (0, and 1 for the two-field style); nullptr otherwise.
    TextFieldPtr textFieldAtIndex(int i);

    // Shows on the main thread (from another thread it is handed to the main thread).
    void show();
    bool isVisible() const { return visible_; }
    // Closes without a click callback; the dismiss callbacks get the index.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // A tap on button i: the delegate hears of the click, then the alert closes (unless the
    // delegate has closed it already). False when i is not a button or the alert is not up.
    bool tapButtonAtIndex(int i);

    // The alerts up now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // A tap on a button of the topmost alert by index or title, where the button shows: false
    // when there is no alert, no such button, or the alert is in no window.
    static bool tapTopAlertButton(int index);
    static bool tapTopAlertButton(const std::string& title);
    // Closes every alert without callbacks (tests, reset).
    static void dismissAll();
    // A window became key: alerts shown while there was none appear in it.
    static void keyWindowChanged();

    // Reads below the screen: its title, its message and its buttons by index. It answers the
    // console's `alert N|TITLE` while it is the topmost.
    Description describe(const ScreenReading& screen) const override;
    bool runConsoleCommand(const std::string& name, const std::string& args, std::ostream& out) override;
    void layoutSubviews() override;

private:
    // Puts shown alerts not yet in a window into the key window; only the newest is visible.
    static void refreshLayer();
    void build();
    void attachTo(Window& window);
    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<TextFieldPtr> fields_;
    LabelPtr titleLabel_, messageLabel_;
    std::vector<ButtonPtr> buttons_;
    bool visible_ = false;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

// The progress overlay: a translucent panel over a whole view, with a spinner and a one-line label
// in a dark box at its centre.
class ProgressHUD : public View {
public:
    explicit ProgressHUD(Rect frame);
    // An overlay with the view's bounds (not yet added).
    static std::shared_ptr<ProgressHUD> make(const ViewPtr& over);
    // Adds an overlay to the view as its top subview and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const ViewPtr& view, const std::string& text, bool animated);
    // Hides and removes the overlays on the view; answers whether there was one.
    static bool hideHUDForView(const ViewPtr& view, bool animated);

    const std::string& labelText() const { return text_; }
    void setLabelText(std::string t);
    void show(bool animated);
    // Fades out when animated; removed from its view after hiding when removeFromSuperViewOnHide.
    void hide(bool animated);
    bool isShowing() const { return showing_; }
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool r) { removeOnHide_ = r; }
    std::shared_ptr<ActivityIndicatorView> indicator() const { return spinner_; }
    LabelPtr label() const { return label_; }

    void layoutSubviews() override;
    Description describe(const ScreenReading& screen) const override { return {.names = {text_}, .line = text_}; }

private:
    void ensureParts();
    std::string text_;
    bool showing_ = false;
    bool removeOnHide_ = false;
    std::uint64_t hideSerial_ = 0;
    ViewPtr bezel_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    LabelPtr label_;
};

using ProgressHUDPtr = std::shared_ptr<ProgressHUD>;

}  // namespace ui
