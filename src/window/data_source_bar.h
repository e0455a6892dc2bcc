#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace korax::window {

// The small bar that stands for one of the window's data sources: its caption between the
// record-navigation buttons |< < and > >|. No control is bound to a data source, so moving
// through its records shows nothing; the buttons only report the wish.
class DataSourceBar : public QWidget {
    Q_OBJECT
public:
    DataSourceBar(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;

signals:
    void firstRequested();
    void previousRequested();
    void nextRequested();
    void lastRequested();

private:
    QToolButton* button(const QString& objectName, const QString& text, const QString& tip);

    QLabel* caption_ = nullptr;
};

} // namespace korax::window
