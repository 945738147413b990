#pragma once

#include <QDialog>

class QTextBrowser;
class QTimer;

// The about window: borderless, on top, centred. The display at start-up cannot be closed until
// DelayTimer has ticked; from then on the first mouse press on the text closes it.
class TformAbout : public QDialog {
    Q_OBJECT
public:
    explicit TformAbout(int delayMs = 5000, QWidget *parent = nullptr);

    QTextBrowser *reAbout;
    QTimer *DelayTimer;

    void DelayTimerTimer();
    void reAboutMouseDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createAboutText();
};
