#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/picker_view.h"
#include "ui/rising_panel.h"

namespace ui {

// The one-column list picker: a titled panel holding one wheel of rows by text. Done reports the
// chosen position and its text; cancel reports nothing chosen.
class ListPicker : public RisingPanel {
public:
    using Done = std::function<void(int position, const std::string& text)>;
    using Cancel = std::function<void()>;

    // The wheel starts at initialPosition (clamped to the rows).
    ListPicker(std::string title, std::vector<std::string> rows, int initialPosition);
    // Makes the picker and shows it over `host`. Done gets -1 and "" when there are no rows.
    static std::shared_ptr<ListPicker> show(const std::string& title, std::vector<std::string> rows,
                                            int initialPosition, const ViewPtr& host, Done done,
                                            Cancel cancel = {});

    const std::string& title() const { return title_; }
    const PickerViewPtr& wheel();
    int selectedPosition();

    void layoutSubviews() override;

private:
    std::string title_;
    std::vector<std::string> rows_;
    int initial_;
    PickerViewPtr wheel_;
};

using ListPickerPtr = std::shared_ptr<ListPicker>;

}  // namespace ui
