/*
 * Builds a custom button with the form background images for the normal and pressed states, and
 * the given title and colour in a 14-point font; callers add the action.
 */
#include "code/content/PersonMsg/FormButton.h"

#include "code/utility/app/AppUtility.h"

ui::ButtonPtr makeFormButton(ui::Rect frame, const std::string& title, ui::Color titleColor) {
    auto button = ui::Button::make(ui::Button::Type::Custom, frame);
    button->setBackgroundImage(AppUtility::getLocalImage("form_btn_black_normal"), ui::Normal);
    button->setBackgroundImage(AppUtility::getLocalImage("form_btn_black_pressed"), ui::Highlighted);
    button->setTitle(title, ui::Normal);
    button->titleLabel()->setFont(ui::Font::system(14));
    button->setTitleColor(titleColor, ui::Normal);
    return button;
}
