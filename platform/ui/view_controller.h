#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "ui/bar_button_item.h"
#include "ui/view.h"

namespace ui {

class NavigationController;
class NavigationItem;

// What a screen puts in the navigation bar while it is on top.
class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const ViewPtr& titleView() const { return titleView_; }
    void setTitleView(ViewPtr v);
    const BarButtonItemPtr& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
    const BarButtonItemPtr& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h);
    // Title of the back button that the next screen shows (empty: this screen's title).
    const std::string& backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(std::string t) { backTitle_ = std::move(t); }

private:
    friend class ViewController;
    void changed();
    class ViewController* owner_ = nullptr;
    std::string title_;
    ViewPtr titleView_;
    BarButtonItemPtr left_, right_;
    bool hidesBack_ = false;
    std::string backTitle_;
};

// Manages one screen's view. The view is made on first use: view() runs loadView() then
// viewDidLoad(). Containers (navigation, window, presentation) send the appear callbacks.
//
// Every controller hears the system's memory warning (didReceiveMemoryWarning). On a system that
// unloads views (below 6), a screen whose view is in no window then lets its view go and hears
// viewDidUnload; the next view() loads it again, with viewDidLoad. Later systems unload nothing.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    ViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(ViewPtr v);

    // Makes the view; the default is a plain view over the application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    // The memory warning. The platform's: on a system that unloads views, a loaded view that is in
    // no window is dropped (taken out of its superview), then viewDidUnload runs. An override
    // passes to this one to keep that.
    virtual void didReceiveMemoryWarning();
    // After the platform dropped the view: a screen lets go of what it holds of it.
    virtual void viewDidUnload() {}
    // Whether memory warnings unload views on this system (system_version below 6).
    static bool systemUnloadsViews();
    // The memory warning to every controller alive, oldest first (what the application does).
    static void sendMemoryWarningToAll();

    const std::string& title() const { return title_; }
    // Also the navigation item's title, as on the platform.
    void setTitle(std::string t);
    NavigationItem& navigationItem() { return item_; }
    const NavigationItem& navigationItem() const { return item_; }

    // The navigation controller this screen is in (checked: nullptr once it has gone).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> parentViewController() const;

    // Full-screen modal presentation over the window.
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    // On the presenter or on the presented screen.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const;

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }
    // Sent by containers: begin runs viewWill..., end runs viewDid... (each once per change).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The class name (for the debug log).
    std::string className() const;

    // Holds a screen through a nested run-loop turn (a blocking request): a tap meanwhile may pop
    // it, and its last owner may let go. Made by keepAlive().
    class [[nodiscard]] KeepAlive {
    public:
        // Whether the screen is still in a navigation stack (false: popped while it waited).
        bool stillOnStack() const;

    private:
        friend class ViewController;
        explicit KeepAlive(std::shared_ptr<ViewController> screen) : screen_(std::move(screen)) {}
        std::shared_ptr<ViewController> screen_;
    };

protected:
    // This screen, held weakly, typed as the class whose member function passes `this`: what a
    // delegate slot, a control's target or a late callback keeps. It converts to a weak pointer to
    // any interface that class implements. The type comes from `this`, so it cannot name another
    // screen's class.
    template <class Self>
    static std::weak_ptr<Self> weakSelf(Self* self) {
        static_assert(std::is_base_of_v<ViewController, std::remove_const_t<Self>>, "weakSelf takes a screen's this");
        const ViewController* screen = self;
        // Shares the screen's ownership and points at `self`: no cast.
        return std::shared_ptr<Self>(screen->shared_from_this(), self);
    }
    // Keeps this screen alive while the guard lives: `auto keep = keepAlive();` before a blocking
    // request.
    KeepAlive keepAlive();

    // Containers forward the appear callbacks to their visible child.
    virtual void forwardAppearance(bool begin, bool appearing, bool animated) {}

private:
    // Hidden from screens: a cast of shared_from_this() can name the wrong class. Screens hand
    // themselves out through weakSelf(this) and keepAlive().
    using std::enable_shared_from_this<ViewController>::shared_from_this;
    using std::enable_shared_from_this<ViewController>::weak_from_this;

    friend class NavigationController;
    friend class NavigationItem;
    friend class Window;
    virtual void navigationItemChanged(ViewController&) {}
    ViewPtr view_;
    std::string title_;
    NavigationItem item_;
    ViewController* parent_ = nullptr;      // cleared by the parent when it lets go or goes
    ViewController* presenting_ = nullptr;  // cleared likewise
    std::shared_ptr<ViewController> presented_;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
    bool loading_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
