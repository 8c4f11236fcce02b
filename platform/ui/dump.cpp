/*
 * Walks view trees depth-first, parents before their subviews, to print them as indented text or
 * to visit and collect views. With visibleOnly, a view that is hidden or has alpha 0 is skipped
 * along with its whole subtree.
 */
#include "ui/dump.h"

namespace ui {

namespace {
bool shows(const View& v) { return !v.isHidden() && v.alpha() > 0; }

void dumpInto(const View& v, int depth, bool visibleOnly, std::string& out) {
    if (visibleOnly && !shows(v)) return;
    // Depth 2 gives four spaces.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += v.dumpLine();
    out += '\n';
    for (auto& c : v.subviews()) dumpInto(*c, depth + 1, visibleOnly, out);
}
}  // namespace

std::string dumpTree(const View& root, bool visibleOnly) {
    std::string out;
    dumpInto(root, 0, visibleOnly, out);
    return out;
}

void forEachView(const ViewPtr& root, bool visibleOnly, const std::function<void(const ViewPtr&)>& fn) {
    // A null root visits nothing.
    if (!root || (visibleOnly && !shows(*root))) return;
    fn(root);
    // Views that fn adds under root are not visited in this walk, and ones it removes still are.
    auto children = root->subviews();  // fn may change the tree
    for (auto& c : children) forEachView(c, visibleOnly, fn);
}

std::vector<ViewPtr> findByTag(const ViewPtr& root, int tag, bool visibleOnly) {
    std::vector<ViewPtr> out;
    forEachView(root, visibleOnly, [&](const ViewPtr& v) {
        if (v->tag() == tag) out.push_back(v);
    });
    return out;
}

}  // namespace ui
