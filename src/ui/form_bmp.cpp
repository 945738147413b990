#include "form_bmp.h"

#include "image_bmp.h"

#include <QScrollArea>

TformBMP::TformBMP(TCharList &charList, QWidget *parent)
    : TformChild(charList, tr("BMP File"), parent)
{
    ImageBMP = new TImageBMP;
    ScrollBox = new QScrollArea;
    ScrollBox->setBackgroundRole(QPalette::Window);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The image sizes itself to its picture; the scroll area follows it.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setWidget(ImageBMP);
    setWidget(ScrollBox);
    resize(320, 240);
}
