#pragma once
#include <memory>
#include <optional>
#include <string>

#include "code/utility/view/NoDataView.h"
#include "ui/activity_indicator.h"
#include "ui/control.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/text_view.h"
#include "ui/view_controller.h"

// Declares nothing; the composer holds one for its creator.
class ZEZInputDelegate {
public:
    virtual ~ZEZInputDelegate() = default;
};

// The composer: one short text in an editing area that opens with the keyboard, a counter
// "n/140" over its lower left corner, and an emoticon panel where the keyboard was that appends
// tokens "[n]" to the text. A change is taken only where it starts before character 140, so
// typing stops there; a paste may still carry the text past it. Whatever its length, the text can
// always be made shorter. The creator sets the properties, then pushes the screen.
class ZEZInputController : public ui::ViewController, public ui::TextViewDelegate {
public:
    static constexpr size_t kMaxLength = 140;
    // The emoticon controls' tags are this plus the emoticon's number, 1 to kSmileCount.
    static constexpr int kSmileTagBase = 100;
    static constexpr int kSmileCount = 32;

    ZEZInputController() = default;
    ~ZEZInputController() override;

    // What the editing area starts with.
    const std::optional<std::string>& textValue() const { return _textValue; }
    void setTextValue(std::optional<std::string> v) { _textValue = std::move(v); }
    // The left button's title; none gives the back-style button.
    const std::optional<std::string>& btnTitleLeft() const { return _btnTitleLeft; }
    void setBtnTitleLeft(std::optional<std::string> v) { _btnTitleLeft = std::move(v); }
    const std::optional<std::string>& btnTitleRight() const { return _btnTitleRight; }
    void setBtnTitleRight(std::optional<std::string> v) { _btnTitleRight = std::move(v); }
    // Held for the creator; the screen reads none of these.
    const ui::ImagePtr& imgLeft() const { return _imgLeft; }
    void setImgLeft(ui::ImagePtr v) { _imgLeft = std::move(v); }
    const ui::ImagePtr& imgRight() const { return _imgRight; }
    void setImgRight(ui::ImagePtr v) { _imgRight = std::move(v); }
    const std::optional<std::string>& dataID() const { return _dataID; }
    void setDataID(std::optional<std::string> v) { _dataID = std::move(v); }
    const std::optional<std::string>& dataType() const { return _dataType; }
    void setDataType(std::optional<std::string> v) { _dataType = std::move(v); }
    const std::optional<std::string>& replyID() const { return _replyID; }
    void setReplyID(std::optional<std::string> v) { _replyID = std::move(v); }
    int inputType() const { return _inputType; }
    void setInputType(int v) { _inputType = v; }
    std::shared_ptr<ZEZInputDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<ZEZInputDelegate> d) { _delegate = std::move(d); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Drops the views and every property but the delegate and the input type.
    void viewDidUnload() override;

    // The screen template.
    virtual void initData();
    virtual void initNavBtns();
    virtual void initViews();
    virtual void showIndicator(bool show);
    virtual void showNullView(bool show);
    virtual void haveNoData();
    virtual void cleanData() {}
    virtual void titleNavBtnClicked();

    // Actions.
    virtual void leftNavBtnClicked();
    // The creator's to give a meaning; the screen only notes the tap.
    virtual void rightNavBtnClicked();
    // The keyboard goes down and the emoticon panel shows in its place.
    void btnSmileClicked();
    // Appends the sender's emoticon token, past the limit too, and leaves the counter as it is.
    void btnInSmileViewClicked(ui::Control& sender);

    // ui::TextViewDelegate
    bool textView_shouldChangeTextInRange_replacementText(ui::TextView& textView, ui::TextRange range,
                                                          const std::string& text) override;
    void textViewDidChange(ui::TextView& textView) override;
    // Editing again puts the keyboard back in the emoticon panel's place.
    void textViewDidBeginEditing(ui::TextView& textView) override;

    const ui::TextViewPtr& textView() const { return _textView; }
    const ui::LabelPtr& counterLabel() const { return _label; }
    const ui::ViewPtr& smileView() const { return _vSmile; }
    double keyboardHeight() const { return _keyboardHeight; }

private:
    void buildSmileView(double top);
    // The counter's text for a text of that many characters.
    static std::string counterText(size_t length);

    ui::TextViewPtr _textView;
    ui::LabelPtr _label;
    ui::ViewPtr _vSmile;
    ui::ButtonPtr _btnSmile;
    double _keyboardHeight = 216;
    bool _viewInitDone = false;
    // The editing area is to take the keyboard as soon as the screen shows.
    bool _openKeyboard = false;
    std::shared_ptr<NoDataView> _nullView;
    std::shared_ptr<ui::ActivityIndicatorView> _indicatorView;

    std::optional<std::string> _textValue, _btnTitleLeft, _btnTitleRight, _dataID, _dataType, _replyID;
    ui::ImagePtr _imgLeft, _imgRight;
    int _inputType = 0;
    std::weak_ptr<ZEZInputDelegate> _delegate;
};
