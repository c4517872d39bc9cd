#include "ui/base/frmbase.h"

#include "ui/base/datagrid.h"
#include "ui/base/resourcelib.h"
#include "ui/base/uifont.h"
#include "ui/base/xkimage.h"
#include "host/debuglog.h"
#include "ui/base/hostcommand.h"
#include "host/hostlib.h"
#include "host/sessvar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

namespace sds {

namespace {

QWidget* hostMainWindow()
{
    try {
        bool ok = false;
        const qulonglong id = SessText(QString::fromLatin1(sv::MainHandle)).trimmed().toULongLong(&ok);
        return ok && id != 0 ? QWidget::find(WId(id)) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A multi-line editor or a grid handles Enter itself.
bool handlesEnterItself(QWidget* w, const QWidget* form)
{
    for (; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w))
            return true;
    }
    return false;
}

} // namespace

TfrmBase::TfrmBase(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("基类窗口"));
    setFont(UiFontPx(12));
    // Keyboard preview: the form sees the keys of its controls first.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfrmBase::focusChanged);
    FormCreate();
}

TfrmBase::~TfrmBase()
{
    // The application's signal and filter must not reach this form while
    // QWidget's destructor clears the focus of its children.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    qApp->removeEventFilter(this);
    // FormDestroy: unload the picture library.
    if (gLibHandle)
        gLibHandle->unload();
}

void TfrmBase::FormCreate()
{
    FInitializeState = true;
    gLibHandle.reset();
}

void TfrmBase::FormShow()
{
    initiInfo();
    FsParam = QString();
    const QList<QObject*> owned = findChildren<QObject*>();
    for (QObject* c : owned) {
        SetImeName(c, FImeName);
        auto* grid = qobject_cast<TDataGrid*>(c);
        if (grid && grid->Tag == 0) {
            grid->setOptionsEh(grid->OptionsEh() & ~(dghFixed3D | dghAutoSortMarking | dghMultiSortMarking));
            connect(grid, &TDataGrid::SortMarkingChanged, this, &TfrmBase::SortMarkingChanged, Qt::UniqueConnection);
            grid->setTitleButtons(true);
        }
    }
}

void TfrmBase::SetImeName(QObject* component, const QString& imeName)
{
    if (qobject_cast<QLineEdit*>(component) || qobject_cast<QComboBox*>(component) ||
        qobject_cast<QPlainTextEdit*>(component) || qobject_cast<TDataGrid*>(component))
        component->setProperty("ImeName", imeName);
}

void TfrmBase::SortMarkingChanged(QObject* sender)
{
    auto* grid = qobject_cast<TDataGrid*>(sender);
    if (!grid)
        return;
    MemTable* t = grid->table();
    if (!t || !t->isActive())
        return;
    QStringList keys, descending;
    for (int col : grid->SortMarkedColumns()) {
        const TGridColumn& c = grid->Column(col);
        const int fi = t->fieldIndex(c.FieldName);
        if (fi < 0)
            continue;
        const MemField& f = t->fields()[fi];
        // Large objects and calculated or lookup fields cannot be sorted on.
        if (f.largeObject || f.kind != MemField::Kind::Data)
            continue;
        keys << f.name;
        if (c.SortMarker == TSortMarker::smDown)
            descending << f.name;
    }
    t->clearSortIndex();
    t->setSortIndex(QStringLiteral("SortIndexEh"), keys, descending);
    t->first();
    grid->refresh();
}

void TfrmBase::FormKeyPress(QObject* sender, QChar& key)
{
    QWidget* focus = QApplication::focusWidget();
    if (handlesEnterItself(focus, this))
        return;
    if (key == QChar(13)) {
        key = QChar(0);
        // Enter on a button presses it; on a field (check boxes and radio
        // buttons included) it moves to the next one.
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (button && button->isEnabled() && !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button))
            button->click();
        else
            moveFocusToNext();
    }
}

void TfrmBase::moveFocusToNext()
{
    QWidget* from = QApplication::focusWidget();
    if (!from || !ownsWidget(from))
        return;
    // Forward in tab order, within the form, to the next control that takes tab focus.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (!ownsWidget(w) || w == this)
            continue;
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool TfrmBase::ownsWidget(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == this || isAncestorOf(w));
}

void TfrmBase::DrawForm()
{
    if (!WindowShapesSupported())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 2.5, 2.5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QWidget* TfrmBase::DoMouseIdle()
{
    const QPoint global = QCursor::pos();
    QWidget* now = QApplication::widgetAt(global);
    QWidget* capture = QWidget::mouseGrabber();
    if (now == FMouseControl)
        return now;
    if (FMouseControl && (!capture || capture == FMouseControl)) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(FMouseControl, &leave);
    }
    FMouseControl = now;
    if (now && (!capture || capture == now)) {
        const QPointF local = now->mapFromGlobal(QPointF(global));
        QEnterEvent enter(local, local, QPointF(global));
        QCoreApplication::sendEvent(now, &enter);
    }
    return now;
}

void TfrmBase::SetWindowNormal()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    const QRect full = s->geometry();
    resize(950, 700);
    move(full.x() + (full.width() - 950) / 2, work.y() + (work.height() - 700) / 2);
}

void TfrmBase::SetWindowMax()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    setGeometry(0, 0, s->geometry().width(), s->availableGeometry().height());
}

bool TfrmBase::LoadResourceLibrary()
{
    if (!gLibHandle || !gLibHandle->isLoaded()) {
        gLibHandle = std::make_unique<LibHandle>();
        gLibHandle->load(QString::fromLatin1(kResourceLibrary));
    }
    return gLibHandle->isLoaded();
}

QByteArray TfrmBase::ResourceBytes(const QString& resName, int type)
{
    const QString name = resName.trimmed();
    if (name.isEmpty() || !LoadResourceLibrary())
        return {};
    auto find = reinterpret_cast<FindResourceDataFn>(gLibHandle->resolve(kFindResourceData));
    if (!find)
        return {};
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!find(name.toUtf8().constData(), type, &data, &size) || !data)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QPixmap TfrmBase::ResourcePicture(const QString& resName, int type)
{
    const QByteArray bytes = ResourceBytes(resName, type);
    if (bytes.isEmpty())
        return {};
    QImage img = QImage::fromData(bytes, type == kResBitmap ? "BMP" : "PNG");
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

void TfrmBase::LoadPngImage(TImage* img, const QString& resName)
{
    if (!img)
        return;
    if (const QPixmap p = ResourcePicture(resName, kResRawData); !p.isNull())
        img->setPicture(p);
}

void TfrmBase::LoadBmpImage(TImage* img, const QString& resName)
{
    if (!img)
        return;
    if (const QPixmap p = ResourcePicture(resName, kResBitmap); !p.isNull())
        img->setPicture(p);
}

void TfrmBase::LoadXkImage(TXkImage* img, const QString& resName1, const QString& resName2)
{
    // A blank name leaves its picture alone (ResourcePicture gives nothing for it).
    if (!img || !LoadResourceLibrary())
        return;
    LoadPngImage(img, resName1);
    if (const QPixmap p = ResourcePicture(resName2, kResRawData); !p.isNull())
        img->setHotPicture(p);
}

void TfrmBase::ShowAsChildWindow()
{
    FormStyle = TFormStyle::fsChildWindow;
    QWidget* host = hostMainWindow();
    if (host) {
        QWidget* area = host;
        if (auto* mw = qobject_cast<QMainWindow*>(host); mw && mw->centralWidget())
            area = mw->centralWidget();
        setParent(area, Qt::Widget);
        workArea_ = area;
        setGeometry(area->rect());
        show();
        raise();
    } else {
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        showMaximized();
    }
}

void TfrmBase::MakeDragHandle(QWidget* handle)
{
    if (handle)
        handle->setProperty("sdsDragHandle", true);
}

int TfrmBase::ShowModal()
{
    setResult(0);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    QPointer<TfrmBase> alive(this);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return 0;
    setWindowModality(Qt::NonModal);
    return result();
}

QWidget* TfrmBase::HostMainWindow()
{
    return hostMainWindow();
}

bool TfrmBase::isShownModal() const
{
    return testAttribute(Qt::WA_ShowModal) || windowModality() != Qt::NonModal;
}

void TfrmBase::FormActivate()
{
    QString handle;
    try {
        handle = SessText(QString::fromLatin1(sv::MainHandle)).trimmed();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("activation notice: ") + QString::fromStdString(e.what()));
        return;
    }
    if (handle.isEmpty())
        return;
    bool ok = false;
    const qulonglong id = handle.toULongLong(&ok);
    if (!ok) {
        DebugLog(QStringLiteral("activation notice: '%1' is not a window handle (MainHandle)").arg(handle));
        return;
    }
    QByteArray data = (gsFuncCode + QLatin1Char('|') + QString::number(Tag)).toUtf8();
    data.append('\0');
    if (id == 0 || isShownModal())
        return;
    QWidget* host = QWidget::find(WId(id));
    if (!host)
        return;
    ActivationEvent ev(data, isWindow() ? winId() : effectiveWinId());
    QCoreApplication::sendEvent(host, &ev);
}

void TfrmBase::FormClose(QCloseEvent*)
{
    if (FormStyle != TFormStyle::fsChildWindow)
        return;
    setAttribute(Qt::WA_DeleteOnClose, true);
    if (FrmFreeCallBack)
        FrmFreeCallBack(quint32(Tag));
}

void TfrmBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    FormShow();
    if (!isWindow())
        FormActivate();
}

void TfrmBase::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose(e);
    QDialog::closeEvent(e);
}

void TfrmBase::keyPressEvent(QKeyEvent* e)
{
    // Escape closes a dialog; a child window stays (it closes by its own button).
    if (FormStyle == TFormStyle::fsChildWindow && e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmBase::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && isWindow())
        FormActivate();
    return QDialog::event(e);
}

void TfrmBase::focusChanged(QWidget* old, QWidget* now)
{
    // A child window is activated when the focus comes into it from outside.
    if (isWindow() || !isVisible())
        return;
    if (now && ownsWidget(now) && !(old && ownsWidget(old)))
        FormActivate();
}

bool TfrmBase::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        if (watched != QApplication::focusWidget() || !ownsWidget(watched) || !isVisible())
            break;
        auto* k = static_cast<QKeyEvent*>(e);
        QChar key;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            key = QChar(13);
        else if (!k->text().isEmpty())
            key = k->text().at(0);
        else
            break;
        const QChar before = key;
        FormKeyPress(watched, key);
        if (key.isNull())
            return true;
        if (key != before) {
            QKeyEvent changed(QEvent::KeyPress, 0, k->modifiers(), QString(key));
            QCoreApplication::sendEvent(watched, &changed);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->property("sdsDragHandle").toBool() && ownsWidget(w) &&
            (m->button() == Qt::LeftButton || m->button() == Qt::MiddleButton)) {
            // The window manager moves the window where it can; without one
            // (a bare X server) the form follows the mouse itself.
            if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove())
                break;
            dragHandleActive_ = w;
            dragOffset_ = m->globalPosition().toPoint() - window()->pos();
        }
        break;
    }
    case QEvent::MouseMove:
        if (dragHandleActive_ && watched == dragHandleActive_) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->buttons() & (Qt::LeftButton | Qt::MiddleButton))
                window()->move(m->globalPosition().toPoint() - dragOffset_);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == dragHandleActive_)
            dragHandleActive_ = nullptr;
        break;
    case QEvent::Resize:
        if (workArea_ && watched == workArea_ && FormStyle == TFormStyle::fsChildWindow)
            setGeometry(workArea_->rect());
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace sds
