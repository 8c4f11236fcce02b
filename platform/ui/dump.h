#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/view.h"

namespace ui {

// A text dump of a view tree: one dumpLine() a view, indented two spaces a level.
// visibleOnly leaves out hidden (or fully transparent) views with everything under them.
std::string dumpTree(const View& root, bool visibleOnly = false);

// Depth-first, parents before children, back to front.
void forEachView(const ViewPtr& root, bool visibleOnly, const std::function<void(const ViewPtr&)>& fn);

template <class T>
std::vector<std::shared_ptr<T>> findAll(const ViewPtr& root, bool visibleOnly = false) {
    std::vector<std::shared_ptr<T>> out;
    forEachView(root, visibleOnly, [&](const ViewPtr& v) {
        if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
    });
    return out;
}

std::vector<ViewPtr> findByTag(const ViewPtr& root, int tag, bool visibleOnly = false);

}  // namespace ui
