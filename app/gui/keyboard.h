// Keyboard use of the window: Return or Enter on a focused button presses it,
// as Space does.
#pragma once

class QAbstractButton;

namespace tolva {

void clickOnReturn(QAbstractButton* button);

}  // namespace tolva
