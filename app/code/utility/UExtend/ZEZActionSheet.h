#pragma once
#include <memory>
#include <string>

#include "ui/action_sheet.h"
#include "ui/toolbar.h"

// Told which toolbar button closed the sheet. Held weakly. Each call does nothing unless the
// delegate overrides it, as a delegate that does not implement it hears nothing.
class ZEZActionSheetDelegate {
public:
    virtual ~ZEZActionSheetDelegate() = default;
    virtual void didDoneBtnClicked() {}
    virtual void didCancelBtnClicked() {}
};

// The action sheet made into a panel for custom content: a toolbar at its top with "取消", the
// title and "确认", and below it the content view its user fills. The sheet's own buttons are
// blank fillers that give it its height: one for each full 50 points past the first 40.
class ZEZActionSheet : public ui::ActionSheet {
public:
    static constexpr double kToolBarHeight = 44;
    static inline const std::string kCancelTitle = "取消";
    static inline const std::string kDoneTitle = "确认";

    // Builds the sheet for a height in points; the creator then fills view(), sets the delegate
    // and shows it with showInView. A height below the toolbar's leaves an empty content view.
    static std::shared_ptr<ZEZActionSheet> initWithHeight_WithSheetTitle(double height, const std::string& title);

    const ui::ToolbarPtr& toolBar() const { return _toolBar; }
    void setToolBar(ui::ToolbarPtr bar) { _toolBar = std::move(bar); }
    const ui::ViewPtr& view() const { return _view; }
    void setView(ui::ViewPtr v) { _view = std::move(v); }
    std::shared_ptr<ZEZActionSheetDelegate> zezDelegate() const { return _zezDelegate.lock(); }
    void setZezDelegate(std::weak_ptr<ZEZActionSheetDelegate> d) { _zezDelegate = std::move(d); }

    // "确认" and "取消": each closes the sheet as a tap on button 0 would, then tells the delegate;
    // nothing while the sheet is not up.
    void done();
    void docancel();

    // The toolbar's "确认" and "取消".
    ui::ViewPtr doneButton() const override;
    ui::ViewPtr cancelButton() const override;


private:
    void close(void (ZEZActionSheetDelegate::*tell)());
    ui::ToolbarPtr _toolBar;
    ui::BarButtonItemPtr _doneItem, _cancelItem;
    ui::ViewPtr _view;
    std::weak_ptr<ZEZActionSheetDelegate> _zezDelegate;
};

using ZEZActionSheetPtr = std::shared_ptr<ZEZActionSheet>;
