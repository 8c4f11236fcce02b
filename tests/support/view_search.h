#pragma once
// Finds views of one kind under a view, for tests that reach a screen's widgets from its tree.
// (By tag: ui::View::viewWithTag.)
#include <functional>
#include <memory>
#include <vector>

#include "ui/view.h"

namespace test {

// Depth-first, parents before children, back to front. visibleOnly leaves out hidden (or fully
// transparent) views with everything under them.
inline void forEachView(const ui::ViewPtr& root, bool visibleOnly, const std::function<void(const ui::ViewPtr&)>& fn) {
    if (!root || (visibleOnly && (root->isHidden() || root->alpha() <= 0))) return;
    fn(root);
    auto children = root->subviews();  // fn may change the tree
    for (auto& c : children) forEachView(c, visibleOnly, fn);
}

template <class T>
std::vector<std::shared_ptr<T>> findAll(const ui::ViewPtr& root, bool visibleOnly = false) {
    std::vector<std::shared_ptr<T>> out;
    forEachView(root, visibleOnly, [&](const ui::ViewPtr& v) {
        if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
    });
    return out;
}

}  // namespace test
