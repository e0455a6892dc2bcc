#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace korax::window {

// frmAbout: the program's name, version and what it does.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    std::array<QLabel*, 2> lblDescription{};
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace korax::window
