#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace korax::window {

// The places where the window waits for the user: message boxes, the colour dialog and modal
// dialogs; and the desktop's opening of a document. Tests put a recording fake here so that
// nothing ever blocks.
class Prompts {
public:
    enum class Icon { None, Warning };

    virtual ~Prompts() = default;
    // A box with an OK button, captioned with the application title.
    virtual void message(QWidget* parent, const QString& text, Icon icon = Icon::None) = 0;
    // The colour dialog preset to initial, with the custom colours shown; nothing on cancel.
    virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) = 0;
    virtual void runModal(QDialog& dialog) = 0;
    // Hands a file to the desktop to open in its program (the report in the browser); false when
    // nothing could be started.
    virtual bool openDocument(const QString& file);
};

class QtPrompts final : public Prompts {
public:
    void message(QWidget* parent, const QString& text, Icon icon) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    void runModal(QDialog& dialog) override;
};

// For a run that nobody watches (the screenshot): messages go to the error output, dialogs are
// cancelled at once.
class ConsolePrompts final : public Prompts {
public:
    void message(QWidget* parent, const QString& text, Icon icon) override;
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
    void runModal(QDialog& dialog) override;
};

} // namespace korax::window
