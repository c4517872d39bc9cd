#include "ui/dialogs/dialogframe.h"

#include "ui/base/formhelpers.h"
#include "ui/base/image.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"

#include <QLabel>
#include <QPushButton>

namespace sds {

namespace {

const char* const kStyle = R"(
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 2px 10px; }
QPushButton:hover { background: #4a90d9; }
QPushButton:pressed { background: #2f6fb0; }
QPushButton#btnCancel { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPushButton#btnCancel:hover { background: #e6ebf1; }
QLabel { color: #1f2d3d; }
)";

} // namespace

TfrmSdsDialog::TfrmSdsDialog(QWidget* owner, const QSize& client, const QString& title, const QString& titlePicture, int titleHeight)
    : TfrmBase(owner), titlePicture_(titlePicture)
{
    setFixedSize(client);
    setStyleSheet(QString::fromUtf8(kStyle));
    imgTitle = makeImage("imgTitle", QRect(0, 0, client.width(), titleHeight));
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(14, 0, client.width() - 60, titleHeight);
    lblTitle->setFont(UiFontPx(14, true));
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    imgClose = new TXkImage(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(client.width() - 32, (titleHeight - 24) / 2, 24, 24);
    imgClose->Center = true;
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));
    MakeDragHandle(imgTitle);
    MakeDragHandle(lblTitle);
    connect(imgClose, &TXkImage::Click, this, [this] { close(); });
}

void TfrmSdsDialog::FormShow()
{
    TfrmBase::FormShow();
    SetRoundCorners(this);
    LoadImages();
}

void TfrmSdsDialog::LoadImages()
{
    LoadPngImage(imgTitle, titlePicture_);
    LoadXkImage(imgClose, QStringLiteral("icon_close"), QStringLiteral("icon_close_over"));
    if (imgTitleLeft) {
        LoadPngImage(imgTitleLeft, QStringLiteral("window_left"));
        LoadPngImage(imgTitleRight, QStringLiteral("window_right"));
    }
}

void TfrmSdsDialog::useWindowTitle()
{
    const int w = width();
    const int h = imgTitle->height();
    imgTitle->setGeometry(5, 0, w - 10, h);
    imgTitleLeft = makeImage("imgTitleLeft", QRect(0, 0, 5, h));
    imgTitleRight = makeImage("imgTitleRight", QRect(w - 5, 0, 5, h));
    MakeDragHandle(imgTitleLeft);
    MakeDragHandle(imgTitleRight);
    lblTitle->raise();
    imgClose->raise();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf6, 0xf9, 0xfc));
    setPalette(pal);
}

QPushButton* TfrmSdsDialog::makeButton(const QString& caption, const char* name, const QRect& at)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    b->setAutoDefault(false);
    b->setFont(UiFontPx(12));
    return b;
}

TImage* TfrmSdsDialog::makeImage(const char* name, const QRect& at)
{
    auto* i = new TImage(this);
    i->setObjectName(QString::fromLatin1(name));
    i->setGeometry(at);
    i->Stretch = true;
    return i;
}

} // namespace sds
