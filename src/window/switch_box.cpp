/*
 * Maps the three states of a check box to the numbers 0 (unchecked), 1 (checked) and 2 (partially
 * checked) and back; other numbers count as 0.
 */
#include "window/switch_box.h"

namespace korax::window {

SwitchBox::SwitchBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(true);
}

int SwitchBox::value() const {
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    case Qt::Unchecked:
        break;
    }
    return 0;
}

void SwitchBox::setValue(int value) {
    setCheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
}

// A click never leads to the partial state: 2 goes to 1, after which 0 and 1 alternate.
void SwitchBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace korax::window
