#pragma once
#include <optional>
#include <vector>

#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/view_controller.h"

namespace ui {

struct TitleTextAttributes {
    std::optional<Color> textColor;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, 0};
    std::optional<Font> font;
};

// The bar at the top of a navigation controller's view: background, the top screen's title (or
// title view) and its left and right items.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    // Shared look of every bar, read when a bar refreshes; a bar's own settings win over it.
    struct Appearance {
        ImagePtr backgroundImage;
        TitleTextAttributes titleTextAttributes;
    };
    static Appearance& appearance();

    explicit NavigationBar(Rect frame) : View(frame) {}
    ImagePtr backgroundImage() const;
    void setBackgroundImage(ImagePtr image);
    TitleTextAttributes titleTextAttributes() const;
    void setTitleTextAttributes(TitleTextAttributes a);

    // Its pieces (for tests and the painter): the title label, the title view, the item views shown.
    LabelPtr titleLabel() const { return titleLabel_; }
    ViewPtr leftView() const { return left_; }
    ViewPtr rightView() const { return right_; }
    ViewPtr titleView() const { return titleView_; }

    void layoutSubviews() override;
    // Reads its title above the screen; its left item is what goes back.
    Description describe(const ScreenReading& screen) const override;

private:
    friend class NavigationController;
    void show(const std::string& title, ViewPtr titleView, ViewPtr left, ViewPtr right);
    void ensureParts();
    std::optional<ImagePtr> ownBackground_;
    std::optional<TitleTextAttributes> ownAttributes_;
    ImageViewPtr background_;
    LabelPtr titleLabel_;
    ViewPtr titleView_, left_, right_;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;

// A stack of screens under a navigation bar. Push and pop send the appear callbacks in the
// platform's order: the new view is loaded, then old.viewWillDisappear, new.viewWillAppear, the
// views are swapped, then old.viewDidDisappear, new.viewDidAppear (after the transition when animated).
class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root) {
        return std::make_shared<NavigationController>(std::move(root));
    }

    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                      bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> list, bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

    NavigationBarPtr navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // The area below the bar where the top screen's view lives.
    ViewPtr contentView();

    void loadView() override;
    // Keeps its own view and bar (the look the application gave the bar stays); the screens in
    // the stack hear the warning themselves.
    void didReceiveMemoryWarning() override {}

protected:
    void forwardAppearance(bool begin, bool appearing, bool animated) override;

private:
    void navigationItemChanged(ViewController& vc) override;
    void adopt(const std::shared_ptr<ViewController>& vc);
    void release(const std::shared_ptr<ViewController>& vc);
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                    bool animated, const char* kind);
    void layout();
    void refreshBar();
    std::vector<std::shared_ptr<ViewController>> stack_;
    NavigationBarPtr bar_;
    ViewPtr content_;
    bool barHidden_ = false;
    BarButtonItemPtr backItem_;
    ViewController* backItemFor_ = nullptr;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace ui
