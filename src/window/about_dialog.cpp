/*
 * Builds a small modal dialog of fixed size, with title, version, description, disclaimer and an
 * OK button. The constructor does all the work: it places each child by fixed coordinates instead
 * of a layout, then fills in the title and version from app_info. The children are owned by the
 * dialog through Qt's parent relation, so the member pointers are valid only as long as it lives.
 */
#include "window/about_dialog.h"

#include "window/app_info.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korax::window {

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

// One half of the etched separator: a flat line of one colour.
void line(QWidget* parent, int index, const QColor& colour, const QRect& place) {
    auto* f = new QFrame(parent);
    // Both halves share this object name; the index property tells them apart.
    f->setObjectName(QStringLiteral("Line1"));
    f->setProperty("index", index);
    f->setFrameShape(QFrame::NoFrame);
    // The frame draws no border of its own, so the filled background is all that is seen. Without
    // the fill, the palette colour set below would not be painted.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    f->setGeometry(place);
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(380, 240);
    setModal(true);

    // The left fifth stays empty, the texts stand one below the other.
    const int left = 76;
    // 380 - 76 - 16 leaves 288, so the texts end at 364, 16 pixels from the right edge. The number
    // 380 repeats the width in setFixedSize and has to change with it.
    const int width = 380 - left - 16;
    lblTitle =
        label(this, QStringLiteral("lblTitle"), QStringLiteral("Name der Anwendung"), {left, 18, width, 28});
    QFont titleFont = lblTitle->font();
    // Scaled from the font the label already has, so the title follows the application's font: 9
    // points would become 14.4.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = label(this, QStringLiteral("lblVersion"), QStringLiteral("Version"), {left, 50, width, 18});
    for (int i = 0; i < 2; ++i) {
        // Both descriptions occupy the same rectangle, so only one may be visible at a time.
        lblDescription[i] = label(this, QStringLiteral("lblDescription"), QString(), {left, 78, width, 72});
        lblDescription[i]->setProperty("index", i);
        lblDescription[i]->setWordWrap(true);
        lblDescription[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    lblDescription[0]->setText(
        QStringLiteral("Erstellt aus den KORAX Racedaten eine HTML basierte Ausgabe zur "
                       "Weiterleitung als Datei oder zur Darstellung im Internet."));
    lblDescription[1]->setText(
        QStringLiteral("Zusätzlich bietet es die Möglichkeit nachträglich die Daten der "
                       "Qualifikationsläufe einzutragen."));
    // Children appear together with their dialog unless hidden explicitly; without this call the
    // second text would be drawn over the first.
    lblDescription[1]->hide();

    // The etched separator: grey above, white below, both across the dialog.
    line(this, 0, Qt::white, {8, 167, 364, 2});
    line(this, 1, QColor(128, 128, 128), {8, 166, 364, 1});

    lblDisclaimer = label(this, QStringLiteral("lblDisclaimer"),
                          QStringLiteral("Renndaten auswerten, Ergebnisse weitergeben. Ohne Gewähr."),
                          {12, 180, 250, 44});
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(276, 184, 92, 28);
    // Default: Enter presses it. Escape reaches QDialog::reject, which closes the dialog the
    // same way the button does.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // What the dialog does when it loads.
    setWindowTitle(QStringLiteral("Info zu ") + applicationTitle());
    // Replaces the placeholder texts the labels were created with. The title label is set last and
    // shows the same name as the window caption.
    lblVersion->setText(versionText());
    lblTitle->setText(applicationTitle());
}

} // namespace korax::window
