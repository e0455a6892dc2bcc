/*
 * Lays out four navigation buttons around a caption and passes each click on as a signal of the
 * bar. It keeps no record position, so whoever connects to the signals decides what a click does.
 */
#include "window/data_source_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace korax::window {

DataSourceBar::DataSourceBar(const QString& caption, QWidget* parent) : QWidget(parent) {
    // The caption doubles as the object name, by which a bar can be found among its parent's
    // children.
    setObjectName(caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QToolButton* first =
        button(QStringLiteral("first"), QStringLiteral("|<"), QStringLiteral("Erster Datensatz"));
    QToolButton* previous =
        button(QStringLiteral("previous"), QStringLiteral("<"), QStringLiteral("Voriger Datensatz"));
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setFrameShape(QFrame::Panel);
    caption_->setFrameShadow(QFrame::Sunken);
    // A label normally leaves its background unpainted; the fill and the Base role together give
    // it the look of an input field.
    caption_->setAutoFillBackground(true);
    caption_->setBackgroundRole(QPalette::Base);
    caption_->setIndent(3);
    QToolButton* next =
        button(QStringLiteral("next"), QStringLiteral(">"), QStringLiteral("Nächster Datensatz"));
    QToolButton* last =
        button(QStringLiteral("last"), QStringLiteral(">|"), QStringLiteral("Letzter Datensatz"));

    row->addWidget(first);
    row->addWidget(previous);
    // The stretch of 1 gives the caption all the spare width, while the buttons keep their fixed
    // 16 pixels.
    row->addWidget(caption_, 1);
    row->addWidget(next);
    row->addWidget(last);

    // Signal is connected to signal; the checked flag that clicked carries is dropped, as the
    // bar's signals take no argument.
    connect(first, &QToolButton::clicked, this, &DataSourceBar::firstRequested);
    connect(previous, &QToolButton::clicked, this, &DataSourceBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &DataSourceBar::nextRequested);
    connect(last, &QToolButton::clicked, this, &DataSourceBar::lastRequested);
}

QString DataSourceBar::caption() const {
    return caption_->text();
}

QToolButton* DataSourceBar::button(const QString& objectName, const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(false);
    // A click leaves the keyboard focus where it is, so using the bar gives FocusGuard no focus
    // change to check.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(16);
    // Expanding vertically lets the buttons grow with the height of the bar.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return b;
}

} // namespace korax::window
