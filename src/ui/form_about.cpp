/*
 * Shows a frameless window of fixed size whose text closes it on a mouse press once a set delay
 * has passed. The constructor builds the page and starts a one-shot timer; the event filter passes
 * each press to a handler that accepts the dialog if the timer is no longer active. The delay runs
 * from construction, not from showing, and is not restarted, so a later exec() of the same window
 * can close at the first press.
 */
#include "form_about.h"

#include "version.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

TformAbout::TformAbout(int delayMs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Skribly"));
    setFixedSize(356, 284);

    reAbout = new QTextBrowser;
    reAbout->setFrameShape(QFrame::NoFrame);
    reAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reAbout->setLineWrapMode(QTextEdit::WidgetWidth);
    reAbout->setOpenLinks(false);
    reAbout->setFocusPolicy(Qt::NoFocus);
    reAbout->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette pal = reAbout->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    reAbout->setPalette(pal);
    // A scroll area gets its mouse presses on the viewport, not on the browser widget, so the
    // filter has to sit there.
    reAbout->viewport()->installEventFilter(this);
    createAboutText();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(reAbout);

    DelayTimer = new QTimer(this);
    DelayTimer->setSingleShot(true);
    DelayTimer->setInterval(delayMs);
    connect(DelayTimer, &QTimer::timeout, this, &TformAbout::DelayTimerTimer);
    DelayTimer->start();
}

void TformAbout::createAboutText()
{
    // One arg() call fills all four places, so a percent sign in a translation is not taken for a
    // placeholder. The texts are read as HTML.
    reAbout->setHtml(
        QStringLiteral(
            "<div style='font-family: sans-serif; color: #ffffff;'>"
            "<p align='center' style='margin-top: 18px;'><img src='qrc:/skribly/skribly.png' width='64' height='64'></p>"
            "<p align='center' style='font-size: 20pt; font-weight: bold; color: #ffd24a;'>Skribly</p>"
            "<p align='center' style='color: #c0c0c0;'>%1</p>"
            "<p align='center'>%2</p>"
            "<p align='center' style='color: #8fd0ff;'>%3</p>"
            "<p align='center' style='color: #808080; font-size: 8pt;'>%4</p>"
            "</div>")
            .arg(tr("Version %1 (Beta)").arg(QLatin1String(kSkriblyVersion)),
                 tr("Turns a picture into text art: characters of one font that, seen from a distance, draw the "
                    "picture &mdash; in black and white or in colour."),
                 tr("Load a picture, press Ctrl+G, then save the text as a web page, rich text, plain text, or a "
                    "PNG or SVG picture."),
                 tr("Click to continue.")));
}

void TformAbout::DelayTimerTimer()
{
    DelayTimer->stop();
}

void TformAbout::reAboutMouseDown()
{
    if (!DelayTimer->isActive())
        accept();
}

bool TformAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == reAbout->viewport() && event->type() == QEvent::MouseButtonPress) {
        reAboutMouseDown();
        // The browser never sees the press, so it cannot start a text selection.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TformAbout::keyPressEvent(QKeyEvent *event)
{
    // No key of its own: Esc and Enter, which would end a dialog, leave this one open.
    event->accept();
}

void TformAbout::showEvent(QShowEvent *event)
{
    // The screen's geometry carries its desktop offset, so this also centres on a second monitor.
    // For 1920 x 1080 at the origin: (959, 539) - (177, 141) puts the corner at (782, 398).
    if (QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}
