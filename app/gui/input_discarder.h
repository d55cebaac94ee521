// Eats the user's input to every window for as long as it lives. Waiting
// input is not enough: held back, a click during long work would start
// another command once the work is done.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tolva {

class InputDiscarder : public QObject {
public:
    explicit InputDiscarder(QWidget* window);
    ~InputDiscarder() override;
    InputDiscarder(const InputDiscarder&) = delete;
    InputDiscarder& operator=(const InputDiscarder&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace tolva
