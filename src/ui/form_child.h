#pragma once

#include <QMdiSubWindow>

class TCharList;

// What the picture and text windows share: closing only minimises them inside the main window,
// and Esc anywhere inside them asks a running conversion to stop. Esc is seen before the focused
// control and is not consumed, so it reaches that control as usual.
class TformChild : public QMdiSubWindow {
    Q_OBJECT
public:
    TformChild(TCharList &charList, const QString &caption, QWidget *parent = nullptr);

    void FormKeyDown(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    TCharList &CharList;

private:
    bool IsKeyForThisWindow(QObject *receiver) const;
};
