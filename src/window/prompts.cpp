/*
 * Carries out the window's waits for the user in two ways: one class shows real Qt dialogs and
 * blocks until they are closed, the other writes messages to stderr and answers at once. Both
 * share the base class's way of opening a document.
 */
#include "window/prompts.h"

#include "window/app_info.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <cstdio>

namespace korax::window {

bool Prompts::openDocument(const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void QtPrompts::message(QWidget* parent, const QString& text, Icon icon) {
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, applicationTitle(),
                    text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QColor> QtPrompts::chooseColour(QWidget* parent, const QColor& initial) {
    QColorDialog dialog(initial, parent);
    dialog.setOption(QColorDialog::ShowAlphaChannel, false);
    // Qt's own dialog always shows the custom colours; a platform dialog might not.
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

void QtPrompts::runModal(QDialog& dialog) {
    dialog.exec();
}

void ConsolePrompts::message(QWidget*, const QString& text, Icon) {
    std::fputs(qPrintable(applicationTitle() + QStringLiteral(": ") + text + QLatin1Char('\n')), stderr);
}

// Gives the same answer as a cancelled colour dialog.
std::optional<QColor> ConsolePrompts::chooseColour(QWidget*, const QColor&) {
    return std::nullopt;
}

// Returns without showing the dialog, so its result stays that of a rejected one.
void ConsolePrompts::runModal(QDialog&) {}

} // namespace korax::window
