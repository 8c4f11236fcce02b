/*
 * Keeps text_ as UTF-8 while selection_ counts code points, with byteOffset converting between the
 * two. Every change of text, look or selection ends in relayout, which creates a wrapped Label and
 * a thin caret view once the view is owned, sizes the label to the measured text, sets the content
 * height from it and places the caret. A person's edits all pass through change(): it asks the
 * delegate, replaces the clamped range, puts the caret after the replacement, lays out, scrolls to
 * the caret and tells the delegate. Arrow keys, the console's `caret` and taps move the caret
 * through userMovedSelection, which reports only real changes.
 */
#include "ui/text_view.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "ui/console_command.h"
#include "ui/text.h"

namespace ui {

namespace {
const Color kCaretColor{0.26, 0.42, 0.95, 1};
constexpr double kCaretWidth = 2;
}  // namespace

TextView::TextView(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
}

void TextView::setText(std::string t) {
    text_ = std::move(t);
    selection_ = {utf8Length(text_), 0};
    relayout();
}
void TextView::setFont(Font f) {
    font_ = f;
    relayout();
}
void TextView::setTextColor(Color c) {
    textColor_ = c;
    relayout();
}
void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    relayout();
}
void TextView::setEditable(bool e) {
    editable_ = e;
    if (!e) resignFirstResponder();
    markDisplayChanged();
}

void TextView::setDelegate(const std::weak_ptr<TextViewDelegate>& d) {
    textDelegate_ = d;
    // TextViewDelegate derives from ScrollViewDelegate, so the same object also serves as the
    // scroll delegate. Only a weak reference is passed on, so an expired delegate passes none.
    std::weak_ptr<ScrollViewDelegate> scroll = d.lock();
    ScrollView::setDelegate(scroll);
}

// Never below one point, so a frame narrower than the side insets still gives the layout a
// positive width to wrap to.
double TextView::textWidth() const { return std::max(1.0, frame().width - kTextInset.left - kTextInset.right); }

// Counts only lead bytes, skipping continuation bytes (10xxxxxx), and returns the byte where code
// point `characters` starts; a count at or past the end gives text_.size(). For "aé!" (bytes 61 C3
// A9 21), characters 2 gives byte 3.
size_t TextView::byteOffset(size_t characters) const {
    size_t i = 0;
    for (size_t seen = 0; i < text_.size(); ++i) {
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) continue;
        if (seen++ == characters) return i;
    }
    return text_.size();
}

Rect TextView::caretRect() const {
    // Laid out at the same width as the label, so the caret follows the same wrapped lines.
    Rect r = ui::caretRect(text_, font_, textWidth(), byteOffset(selection_.location), alignment_);
    // A zero or negative height from the layout becomes one line of the font, so the caret still
    // has a height.
    if (r.height <= 0) r.height = lineHeight(font_);
    return {r.x + kTextInset.left, r.y + kTextInset.top, 0, r.height};
}

void TextView::setFrame(Rect f) {
    // Compared before the base call, because afterwards frame() already holds f. A move without a
    // resize keeps the wrapping, so it needs no relayout.
    bool resized = f.width != frame().width || f.height != frame().height;
    ScrollView::setFrame(f);
    if (resized) relayout();
}

void TextView::layoutSubviews() { relayout(); }

// The text is one wrapped label at the insets; the content is as tall as the text.
void TextView::relayout() {
    markDisplayChanged();
    // Children can be attached only once the view is owned (not while it is being made).
    if (!label_ && !weak_from_this().expired()) {
        label_ = View::make<Label>();
        label_->setNumberOfLines(0);
        label_->setLineBreakMode(LineBreakMode::WordWrap);
        addSubview(label_);
        // The caret ignores touches, so hitTest passes over it and taps on it reach the text view.
        caret_ = View::make<View>();
        caret_->setBackgroundColor(kCaretColor);
        caret_->setUserInteractionEnabled(false);
        addSubview(caret_);
    }
    // Until the children exist there is nothing to place. The first relayout after the view is
    // owned creates them.
    if (!label_) return;
    double w = textWidth();
    // Measured with word wrap and no line limit, as the label draws. An empty text still gets one
    // line (h), so the content keeps room for the caret.
    Size measured = measureText(text_, font_, w, 0, LineBreakMode::WordWrap);
    double h = std::max(measured.height, lineHeight(font_));
    label_->setText(text_);
    label_->setFont(font_);
    label_->setTextColor(textColor_);
    label_->setTextAlignment(alignment_);
    label_->setFrame({kTextInset.left, kTextInset.top, w, measured.height});
    // The content height adds the top and bottom insets to the text height. For example, with
    // insets of 8 above and below, 45 points of text give 61.
    setContentSize({frame().width, kTextInset.top + h + kTextInset.bottom});
    Rect c = caretRect();
    // Clamped so the caret's 2-point width stays inside the text column: a caret at the right edge
    // (left inset + w) is drawn at left inset + w - 2.
    caret_->setFrame({std::min(c.x, kTextInset.left + w - kCaretWidth), c.y, kCaretWidth, c.height});
    caret_->setHidden(!editing_);
}

void TextView::setSelectedRange(TextRange r) {
    // The location is clamped first, so n - r.location cannot underflow. With 5 characters, {7,3}
    // becomes {5,0} and {3,9} becomes {3,2}. Nothing is reported to the delegate here; only
    // userMovedSelection does that.
    size_t n = utf8Length(text_);
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
    relayout();
}

void TextView::userMovedSelection(TextRange r) {
    TextRange before = selection_;
    setSelectedRange(r);
    followCaret();
    // Compared after clamping, so moving right from the end leaves selection_ unchanged and the
    // delegate hears nothing.
    if (!(before == selection_))
        if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

void TextView::scrollRangeToVisible(TextRange r) {
    if (!isScrollEnabled()) return;
    // Only the range's start is placed, clamped so a range past the end scrolls to the end of the
    // text.
    Rect c = ui::caretRect(text_, font_, textWidth(), byteOffset(std::min(r.location, utf8Length(text_))), alignment_);
    double top = c.y + kTextInset.top, bottom = top + std::max(c.height, lineHeight(font_));
    Point offset = contentOffset();
    double h = frame().height;
    // A line above the visible part is scrolled down to one top inset below the top edge. A line
    // below it has its bottom plus the bottom inset brought to the bottom edge. For example,
    // offset 0, height 100, a line ending at 135 and a bottom inset of 8 give offset 43.
    if (top - kTextInset.top < offset.y) offset.y = top - kTextInset.top;
    if (bottom + kTextInset.bottom > offset.y + h) offset.y = bottom + kTextInset.bottom - h;
    Point mn = minimumOffset(), mx = maximumOffset();
    // Kept within the scroll range, so content shorter than the frame does not scroll away.
    offset.y = std::clamp(offset.y, mn.y, mx.y);
    setContentOffset(offset, false);
}

void TextView::followCaret() { scrollRangeToVisible(selection_); }

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!editable_) return false;
    auto d = textViewDelegate();
    if (d && !d->textViewShouldBeginEditing(*this)) return false;
    // This can still fail when there is no window or when the current responder refuses to resign.
    // editing_ is set only after it succeeds.
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    relayout();
    // The delegate is fetched again rather than reusing d, so a delegate set or released during
    // the calls in between is the one told.
    if (auto d2 = textViewDelegate()) d2->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = textViewDelegate();
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    // View::resignFirstResponder always returns true, so its result is not checked.
    View::resignFirstResponder();
    editing_ = false;
    relayout();
    if (auto d2 = textViewDelegate()) d2->textViewDidEndEditing(*this);
    return true;
}

bool TextView::change(TextRange range, const std::string& replacement) {
    // Holds the view alive through delegate callbacks that might drop its last other owner. If the
    // view has no owner yet, keep is empty.
    auto keep = weak_from_this().lock();
    // The delegate sees the range as given, before it is clamped.
    if (auto d = textViewDelegate(); d && !d->textView_shouldChangeTextInRange_replacementText(*this, range, replacement))
        return false;
    size_t n = utf8Length(text_);
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    // Both ends are code-point boundaries turned into bytes, so the replacement never splits a
    // UTF-8 sequence.
    size_t from = byteOffset(range.location), to = byteOffset(range.location + range.length);
    text_.replace(from, to - from, replacement);
    // The caret goes after the inserted text: replacing {2,3} with "xy" leaves it at {4,0}.
    selection_ = {range.location + utf8Length(replacement), 0};
    relayout();
    // relayout runs first, so the content size that bounds the scroll already covers the new text.
    followCaret();
    if (auto d = textViewDelegate()) d->textViewDidChange(*this);
    return true;
}

void TextView::insertText(const std::string& s) {
    // Empty input is dropped, so the delegate is never asked about a change that changes nothing.
    if (!editable_ || s.empty()) return;
    change(selection_, s);
}

void TextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        change(selection_, "");
    } else if (selection_.location > 0) {
        // The character before the caret as a person sees it: a whole flag or accented letter.
        const size_t k = utf8Length(characters(text_.substr(0, byteOffset(selection_.location))).back());
        change({selection_.location - k, k}, "");
    }
}

void TextView::deleteAll() {
    // An empty text needs no change, so the delegate is not asked.
    if (!editable_ || text_.empty()) return;
    change({0, utf8Length(text_)}, "");
}

bool TextView::moveCaret(int delta) {
    // Moving left starts from the selection's start and moving right from its end. A selection
    // only collapses to that edge: {2,3} gives 2 for -1 and 5 for +1, while a caret at 4 with -1
    // gives 3.
    long long at = static_cast<long long>(delta < 0 ? selection_.location : selection_.location + selection_.length);
    if (selection_.length == 0) at += delta;
    // Signed arithmetic lets a move left from 0 reach -1 and clamp to 0 instead of wrapping
    // around.
    at = std::clamp<long long>(at, 0, static_cast<long long>(utf8Length(text_)));
    userMovedSelection({static_cast<size_t>(at), 0});
    // Returns true even when the caret was already at an end.
    return true;
}

namespace {
// Registers the `caret` console command. The unanswered text is printed when no view answers it,
// which happens whenever runConsoleCommand below returns false.
const ConsoleCommand::Registration kCaret{{
    .name = "caret",
    .help = "  caret N|end       put the caret of the text view being edited before character N\n",
    .after = "paste",
    .unanswered = [](const std::string&, std::ostream& out) { out << "no text view is being edited\n"; },
}};
}  // namespace

Description TextView::describe(const ScreenReading& screen) const {
    Description d = ScrollView::describe(screen);
    // Adds `caret` to whatever ScrollView describes.
    d.commands.push_back("caret");
    return d;
}

// `caret N|end`: the caret goes before character N (the end past the last), as the arrow keys
// would take it there.
bool TextView::runConsoleCommand(const std::string& name, const std::string& where, std::ostream& out) {
    if (name != "caret" || !isFirstResponder()) return false;
    long long length = static_cast<long long>(utf8Length(text_));
    long long target = length;
    if (where != "end") {
        // An empty argument, a sign or any other non-digit gets the usage line, and the command
        // still counts as answered.
        if (where.empty() || where.find_first_not_of("0123456789") != std::string::npos) {
            out << "usage: caret N|end\n";
            return true;
        }
        // More digits than a count holds are past the end all the same.
        target = where.size() > 18 ? length : std::min(length, std::stoll(where));
    }
    long long at = static_cast<long long>(selectedRange().location);
    // Moves by the difference from the selection's start through moveCaret, so the delegate hears
    // of it as of an arrow-key move.
    moveCaret(static_cast<int>(target - at));
    return true;
}

// A touch that starts while the scroll view is dragging is not taken as a tap.
void TextView::touchesBegan(Point) { touching_ = !isDragging(); }

// A tap starts editing and puts the caret at the character boundary nearest to it.
void TextView::touchesEnded(Point p) {
    if (!touching_) return;
    touching_ = false;
    // A view that cannot become first responder, because it is read-only or the delegate refused,
    // ignores the tap.
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    // The tap point, less the insets, is a point in the text layout. The byte found there is
    // turned back into a count of code points.
    size_t byte = textIndexAtPoint(text_, font_, textWidth(), {p.x - kTextInset.left, p.y - kTextInset.top}, alignment_);
    userMovedSelection({utf8Length(text_.substr(0, byte)), 0});
}

// A cancelled touch never ends in a tap.
void TextView::touchesCancelled() { touching_ = false; }

}  // namespace ui
