// Keyboard use of the window: Return or Enter on a focused button presses it,
// as Space does; Shift+F10 opens a widget's context menu, as the Menu key does.
#pragma once

class QAbstractButton;
class QWidget;

namespace tolva {

void clickOnReturn(QAbstractButton* button);
void contextMenuOnShiftF10(QWidget* widget);

}  // namespace tolva
