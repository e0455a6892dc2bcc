#include "window/focus_guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace korax::window {

FocusGuard::FocusGuard(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

FocusGuard::~FocusGuard() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void FocusGuard::guard(QWidget* box, Rule rule, Rejected rejected) {
    guarded_.push_back({box, std::move(rule), std::move(rejected)});
}

void FocusGuard::setCausesValidation(QWidget* control, bool causes) {
    control->setProperty("causesValidation", causes);
}

const FocusGuard::Guarded* FocusGuard::find(QObject* watched) const {
    for (const Guarded& g : guarded_)
        if (g.box == watched)
            return &g;
    return nullptr;
}

bool FocusGuard::check(const Guarded& g, int reason) {
    // Only a move to another control of the same window validates: not a switch to another
    // window, a popup or a message box, and not the closing of the window.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return true;
    QWidget* target = QApplication::focusWidget();
    if (!target || target == g.box || target->window() != g.box->window())
        return true;
    const QVariant causes = target->property("causesValidation");
    if (causes.isValid() && !causes.toBool())
        return true;
    const auto* edit = qobject_cast<QLineEdit*>(g.box.data());
    return g.rule(edit ? edit->text() : QString());
}

bool FocusGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusOut: {
        if (restoring_)
            break;
        const Guarded* g = find(watched);
        if (!g || !g->box)
            break;
        if (check(*g, static_cast<QFocusEvent*>(event)->reason()))
            break;
        QPointer<QWidget> box = g->box;
        Rejected rejected = g->rejected;
        restoring_ = true;
        box->setFocus(Qt::OtherFocusReason);
        restoring_ = false;
        // The press that moved the focus is delivered right after this event; it must not
        // reach the clicked control. The message waits until that has passed.
        swallowPress_ = true;
        QTimer::singleShot(0, this, [this, box, rejected] {
            swallowPress_ = false;
            if (box)
                rejected();
        });
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (swallowPress_) {
            swallowPress_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korax::window
