#pragma once
#include <memory>
#include <string>

#include "ui/view.h"

class NoDataViewDelegate {
public:
    virtual ~NoDataViewDelegate() = default;
    virtual void viewTapped() {}
};

// The blank "no data" panel a screen can lay over itself: a plain area in the screens' background
// colour. The text it is made with is neither shown nor kept.
class NoDataView : public ui::View {
public:
    // Builds the panel with its tap recogniser (which needs the panel to be owned already).
    static std::shared_ptr<NoDataView> initWithFrame_text(ui::Rect frame, const std::string& text);
    explicit NoDataView(ui::Rect frame) : ui::View(frame) {}

    void viewTapped();

    std::shared_ptr<NoDataViewDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<NoDataViewDelegate> d) { _delegate = std::move(d); }


private:
    std::weak_ptr<NoDataViewDelegate> _delegate;
};
