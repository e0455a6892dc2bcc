#pragma once

#include <QCheckBox>

namespace korax::window {

// A report switch: three states, of which a click only ever gives unchecked or checked; the
// grayed state comes from the stored settings alone.
class SwitchBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchBox(const QString& text, QWidget* parent = nullptr);

    // 0 unchecked, 1 checked, 2 grayed.
    int value() const;
    void setValue(int value);

protected:
    void nextCheckState() override;
};

} // namespace korax::window
