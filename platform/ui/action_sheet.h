#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/label.h"
#include "ui/rising_panel.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheet_clickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void actionSheet_willDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheet_didDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
};

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

// A panel of buttons that rises from the bottom of a view: an optional title, then one button a
// row (the destructive one first, the cancel one after the others). Its height follows from its
// buttons; views added to it lie over them.
class ActionSheet : public RisingPanel {
public:
    // From the top of the sheet to the first button and from the last button to the bottom.
    static constexpr double kTopMargin = 20;
    static constexpr double kBottomMargin = 20;
    // Each button is 44 high with 6 below it, so n buttons make the sheet 40 + 50·n high.
    static constexpr double kButtonHeight = 44;
    static constexpr double kButtonPitch = 50;

    explicit ActionSheet(std::string title = {}, std::weak_ptr<ActionSheetDelegate> delegate = {},
                         std::string cancelButtonTitle = {}, std::string destructiveButtonTitle = {},
                         std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle s);

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(titles_.size()); }
    std::string buttonTitleAtIndex(int i) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int i);
    int firstOtherButtonIndex() const;
    // The view of button i while the sheet is up (what a tap on it hits), or nullptr.
    ButtonPtr buttonViewAtIndex(int i) const;

    // Tells the delegate it is about to show, rises, then tells it it shows.
    void showInView(const ViewPtr& host);
    bool isVisible() const { return isShown(); }
    // Closes without a click: the delegate hears will-dismiss now and did-dismiss once it has gone.
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;

protected:
    double panelHeight() const override;

private:
    void buildButtons();
    void clicked(int index);
    double titleHeight() const;
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> titles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    LabelPtr titleLabel_;
    std::vector<ButtonPtr> buttons_;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui
