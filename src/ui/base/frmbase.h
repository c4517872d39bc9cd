#pragma once
// The base class of every form: a borderless frame with keyboard-driven field
// navigation (Enter moves to the next field), the link to the host (the
// activation notice and, for child-window forms, the close notice), pictures
// by resource name from the picture library, grid sorting by the marked
// columns, and a few window-placement helpers. Subclasses call the base
// handlers first from their own and override the virtual hooks.
#include "ui/library/launchers.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <memory>

namespace sds {

class LibHandle;
class TImage;
class TXkImage;

class TfrmBase : public QDialog {
    Q_OBJECT
    // The fields the host sets on a returned form (it knows the form only as a QObject).
    Q_PROPERTY(qint64 Tag MEMBER Tag)
    Q_PROPERTY(QString gsFuncCode MEMBER gsFuncCode)
    Q_PROPERTY(QString gsFuncName MEMBER gsFuncName)
    Q_PROPERTY(QString gsDllName MEMBER gsDllName)
    Q_PROPERTY(QString gsUniParam MEMBER gsUniParam)
    Q_PROPERTY(bool gbNewForm MEMBER gbNewForm)
    Q_PROPERTY(QString Glwhere MEMBER Glwhere)
public:
    // fsChildWindow: a child window of the host's main window (placed in its
    // work area, maximised); fsNormal: a window of its own (dialogs).
    enum class TFormStyle { fsNormal, fsChildWindow };

    explicit TfrmBase(QWidget* owner = nullptr);
    ~TfrmBase() override;

    // Fields, in the order of the original declaration.
    bool FInitializeState = false;
    QString ImeName() const { return FImeName; }
    void setImeName(const QString& n) { FImeName = n; }
    QVariant sParam() const { return FsParam; }
    void setSParam(const QVariant& v) { FsParam = v; }
    QPointer<QWidget> FMouseControl;
    std::unique_ptr<LibHandle> gLibHandle; // the picture library, loaded when first needed
    QString gsFuncCode;
    QString gsFuncName;
    QString gsDllName;
    QString gsUniParam;
    bool gbNewForm = false;
    TFormFreeCallBack FrmFreeCallBack = nullptr;
    QString Glwhere;
    // The host's identifier of the form: sent in the activation notice and to FrmFreeCallBack.
    qint64 Tag = 0;
    TFormStyle FormStyle = TFormStyle::fsNormal;

    // Virtual hooks, in slot order.
    virtual void FormKeyPress(QObject* sender, QChar& key);
    virtual void SortMarkingChanged(QObject* sender);
    virtual void initiInfo() {}
    virtual void GetRunParam(QVariant& vParam) {}
    virtual void SetRunParam(QVariant& vParam) {}
    Q_INVOKABLE virtual void ReLoadForm() {}

    // Sets the input-method name of an editor or grid (other components are left alone).
    void SetImeName(QObject* component, const QString& imeName);
    // Rounded window shape, corner ellipse 5 × 5.
    void DrawForm();
    // The control under the mouse; sends leave and enter notices as it changes.
    QWidget* DoMouseIdle();
    // 950 × 700 centred in the work area / the whole work area.
    void SetWindowNormal();
    void SetWindowMax();

    // Pictures by resource name. A missing library or picture changes nothing.
    bool LoadResourceLibrary();
    void LoadPngImage(TImage* img, const QString& resName);
    void LoadBmpImage(TImage* img, const QString& resName);
    void LoadXkImage(TXkImage* img, const QString& resName1, const QString& resName2);
    // The decoded picture (null when missing).
    QPixmap ResourcePicture(const QString& resName, int type);
    // The raw bytes of a resource (empty when missing).
    QByteArray ResourceBytes(const QString& resName, int type);

    // Makes the form a child window of the host: placed in the work area of
    // the host's main window ("MainHandle"), maximised, frameless, shown.
    // Without a host window it becomes a maximised window of its own.
    void ShowAsChildWindow();
    // The host's main window named by "MainHandle" (null when there is none).
    static QWidget* HostMainWindow();
    // Pressing the left or middle button on `handle` drags the form's window.
    void MakeDragHandle(QWidget* handle);

    // Shows the form modally and returns its result (QDialog::Accepted for
    // OK). Unlike QDialog::exec, hiding the form for a while (to open another
    // dialog) does not end it: only accept, reject, done or close do.
    int ShowModal();
    // True while the form is shown modally.
    bool isShownModal() const;

protected:
    // Handlers wired on the base form.
    void FormCreate();
    virtual void FormShow();
    // Asked before a close; false keeps the form open.
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose(QCloseEvent* e);
    virtual void FormActivate();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    void moveFocusToNext();
    bool ownsWidget(QObject* o) const;

    QString FImeName;
    QVariant FsParam;
    QPointer<QWidget> workArea_;
    QPointer<QWidget> dragHandleActive_;
    QPoint dragOffset_;
};

} // namespace sds
