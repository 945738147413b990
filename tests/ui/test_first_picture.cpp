// A new user's way from a photo to a colour picture of its text 100 characters wide, walked with
// the same clicks and keys a person uses: type the width, tick Colour, generate, save under a
// name ending in ".png". The dialog's type is left as it opens.
#include "cell_picture.h"
#include "picture_panel.h"
#include "ui_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

namespace {

class FirstPictureTest : public ProgramTest {
protected:
    TPicturePanel &Panel() { return *Program->panelPicture; }

    // Puts a name into the save dialog's name field, where it opens with the focus, and presses
    // Enter. Set whole, as its completer's list would take keys typed one by one.
    static void TypeIntoSaveDialog(const QString &name)
    {
        QTimer::singleShot(0, [name] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            field->setText(name);
            QTest::keyClick(field, Qt::Key_Return);
        });
    }
};

TEST_F(FirstPictureTest, SixStepsPastTheAboutWindowMakeAHundredColumnColourPng)
{
    Dialogs.RealSaveDialog = true;
    const QString photo = Dir.filePath("photo.png");
    QImage picture = Filled(1200, 900, QColor(40, 60, 200));
    QPainter(&picture).fillRect(0, 0, 600, 900, QColor(220, 120, 30));
    ASSERT_TRUE(picture.save(photo));
    Start();
    Mdi().OpenPictureFile(photo);
    ASSERT_EQ(Panel().cbSize->currentIndex(), 0) << "the picture's own size to begin with";
    ASSERT_FALSE(Panel().cbColour->isChecked()) << "black and white to begin with";

    auto *width = Panel().spinColumns->findChild<QLineEdit *>();
    ASSERT_NE(width, nullptr);
    QTest::mouseDClick(width, Qt::LeftButton); // 1
    EXPECT_EQ(width->selectedText(), width->text());
    QTest::keyClicks(width, "100"); // 2
    QTest::keyClick(width, Qt::Key_Return);
    QCheckBox *colour = Panel().cbColour;
    QTest::mouseClick(colour, Qt::LeftButton, {}, QPoint(8, colour->height() / 2)); // 3, on its box
    PressKeys(QKeySequence("Ctrl+G")); // 4
    const QString saved = Dir.filePath("photo-art.png");
    TypeIntoSaveDialog(saved);
    PressKeys(QKeySequence("Ctrl+S")); // 5, 6
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Mdi().Saving(); }, 30000));
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();

    EXPECT_EQ(Panel().cbSize->currentIndex(), 1) << "typing a width chose a size in characters";
    EXPECT_TRUE(Settings().AllowColor);
    ASSERT_EQ(Chars().Data.Rows[0].size(), 100u);
    const QImage png(saved);
    ASSERT_FALSE(png.isNull()) << "a PNG picture was written, as the name asked";
    const QImage screen(1, 1, QImage::Format_RGB32);
    const double advance = CellLayoutOf(QFontMetricsF(Settings().GetFont().ToQFont(), &screen)).Advance;
    EXPECT_EQ(png.width(), int(std::ceil(100 * advance - 1e-6)));
    EXPECT_FALSE(png.allGray()) << "in colour";
}

} // namespace
