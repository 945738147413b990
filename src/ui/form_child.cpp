#include "form_child.h"

#include "char_list.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>

TformChild::TformChild(TCharList &charList, const QString &caption, QWidget *parent)
    : QMdiSubWindow(parent), CharList(charList)
{
    setWindowTitle(caption);
    setWindowIcon(QIcon(QStringLiteral(":/skribly/skribly.png")));
    // Watching at application level sees the key before any control inside the window does,
    // wherever the focus lies in it.
    qApp->installEventFilter(this);
}

void TformChild::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        CharList.Cancel();
}

bool TformChild::IsKeyForThisWindow(QObject *receiver) const
{
    if (!receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    if (widget == this || isAncestorOf(widget))
        return true;
    // With no control focused (the text control is disabled during a run) the key goes to the
    // frame; it is still meant for the active child window.
    return mdiArea() && widget == window() && mdiArea()->activeSubWindow() == this;
}

bool TformChild::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && IsKeyForThisWindow(watched))
        FormKeyDown(static_cast<QKeyEvent *>(event)->key());
    return false;
}

void TformChild::closeEvent(QCloseEvent *event)
{
    event->ignore();
    showMinimized();
}
