#pragma once

#include <QLabel>

// The small pane beside the file list of the open-picture dialog: a thumbnail of the file
// under the cursor, with its size in pixels.
class TPicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit TPicturePreview(QWidget *parent = nullptr);

    void ShowFile(const QString &path);
};
