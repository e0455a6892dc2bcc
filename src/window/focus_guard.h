#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace korax::window {

// The Validate event of a text box: when the focus is about to leave a guarded box for another
// control of the same window, its rule runs; a rejected text keeps the focus in the box, so the
// control that was clicked does not get the click. Controls whose property "causesValidation"
// is false let the focus go without a check. Qt has no cancellable focus change, so this
// watches the whole application: on the focus-out it puts the focus back at once and swallows
// the one mouse press that caused it.
class FocusGuard : public QObject {
    Q_OBJECT
public:
    using Rule = std::function<bool(const QString& text)>;
    using Rejected = std::function<void()>;

    explicit FocusGuard(QObject* parent = nullptr);
    ~FocusGuard() override;

    void guard(QWidget* box, Rule rule, Rejected rejected);

    static void setCausesValidation(QWidget* control, bool causes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Guarded {
        QPointer<QWidget> box;
        Rule rule;
        Rejected rejected;
    };
    const Guarded* find(QObject* watched) const;
    bool check(const Guarded& g, int reason);

    std::vector<Guarded> guarded_;
    bool restoring_ = false;
    bool swallowPress_ = false;
};

} // namespace korax::window
