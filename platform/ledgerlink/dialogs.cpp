#include "dialogs.h"

#include "core/textutil.h"
#include "host/messagebox.h"
#include "host/usererror.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "store/dberror.h"
#include "store/ledgerimport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ledgerlink {

namespace {

const char* const kStyle = R"(
QDialog { background: #f6f9fc; }
QWidget#body { background: white; border-bottom: 1px solid #d5dee8; }
QLabel { color: #1f2d3d; }
QLabel#hint { color: #6b7888; }
QLineEdit, QListWidget { border: 1px solid #b8c7d9; border-radius: 3px; padding: 3px 6px; background: white; }
QLineEdit:focus, QListWidget:focus { border-color: #3a80c7; }
QListWidget::item { padding: 4px; }
QListWidget::item:selected { background: #dce8f5; color: #1f2d3d; }
QPushButton { border: 1px solid #2f6fb0; border-radius: 3px; background: #3a80c7; color: white; padding: 4px 16px; min-width: 56px; }
QPushButton:hover { background: #4a90d9; }
QPushButton:disabled { background: #9fbfe0; border-color: #9fbfe0; }
QPushButton[secondary="true"] { border-color: #9aa9ba; background: #f4f6f9; color: #1f2d3d; }
QPushButton[secondary="true"]:hover { background: #e6ebf1; }
QRadioButton { color: #1f2d3d; spacing: 6px; padding: 4px 0; }
QProgressBar { border: 1px solid #b8c7d9; border-radius: 3px; background: white; text-align: center; height: 18px; }
QProgressBar::chunk { background: #5b9bd5; }
)";

} // namespace

CompanionDialog::CompanionDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setStyleSheet(QString::fromUtf8(kStyle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    body_->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(body_, 1);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setContentsMargins(16, 6, 16, 0);
    message_->hide();
    outer->addWidget(message_);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 12);
    bar->setSpacing(8);
    bar->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("secondary", true);
    bar->addWidget(ok_);
    bar->addWidget(cancel_);
    outer->addLayout(bar);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void CompanionDialog::say(const QString& text, bool error)
{
    message_->setText(text);
    message_->setStyleSheet(error ? QStringLiteral("color: #c0392b;") : QStringLiteral("color: #2e7d4f;"));
    message_->setVisible(!text.isEmpty());
}

// ---- organisation type ----

OrgTypeDialog::OrgTypeDialog(QWidget* parent)
    : CompanionDialog(QStringLiteral("选择账套类型"), parent)
{
    auto* l = new QVBoxLayout(body());
    l->setContentsMargins(24, 18, 24, 18);
    auto* q = new QLabel(QStringLiteral("新账套的财务数据从哪里来？"), body());
    l->addWidget(q);
    group_ = new QButtonGroup(this);
    auto* soft = new QRadioButton(QStringLiteral("使用财务软件记账（从财务软件导入账簿数据）"), body());
    auto* none = new QRadioButton(QStringLiteral("不使用财务软件（手工填写财务数据）"), body());
    soft->setObjectName(QStringLiteral("withSoftware"));
    none->setObjectName(QStringLiteral("withoutSoftware"));
    group_->addButton(soft, 1);
    group_->addButton(none, 0);
    soft->setChecked(true);
    l->addWidget(soft);
    l->addWidget(none);
    connect(okButton(), &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 200);
}

int OrgTypeDialog::choice() const
{
    return group_->checkedId();
}

void OrgTypeDialog::setChoice(int type)
{
    if (auto* b = group_->button(type))
        b->setChecked(true);
}

// ---- new organisation ----

NewOrgDialog::NewOrgDialog(bool withSoftware, QWidget* parent)
    : CompanionDialog(withSoftware ? QStringLiteral("新增账套（使用财务软件）") : QStringLiteral("新增账套（不使用财务软件）"),
                      parent),
      withSoftware_(withSoftware)
{
    auto* form = new QFormLayout(body());
    form->setContentsMargins(24, 18, 24, 18);
    form->setVerticalSpacing(10);
    code = new QLineEdit(body());
    code->setMaxLength(20);
    code->setPlaceholderText(QStringLiteral("字母、数字、- 或 _"));
    name = new QLineEdit(body());
    name->setMaxLength(100);
    taxNo = new QLineEdit(body());
    taxNo->setMaxLength(20);
    taxNo->setPlaceholderText(QStringLiteral("15 至 20 位"));
    city = new QLineEdit(body());
    city->setMaxLength(6);
    city->setText(sds::SessText(QString::fromLatin1(sds::sv::CityCode)));
    code->setObjectName(QStringLiteral("code"));
    name->setObjectName(QStringLiteral("name"));
    taxNo->setObjectName(QStringLiteral("taxNo"));
    city->setObjectName(QStringLiteral("city"));
    form->addRow(QStringLiteral("账套编码："), code);
    form->addRow(QStringLiteral("企业名称："), name);
    form->addRow(QStringLiteral("纳税人识别号："), taxNo);
    form->addRow(QStringLiteral("行政区划代码："), city);
    auto* hint = new QLabel(withSoftware ? QStringLiteral("建立账套后，可从财务软件导入账簿数据。")
                                         : QStringLiteral("该账套的财务数据在申报时手工填写。"),
                            body());
    hint->setObjectName(QStringLiteral("hint"));
    form->addRow(hint);
    okButton()->setText(QStringLiteral("建立"));
    connect(okButton(), &QPushButton::clicked, this, [this] { create(); });
    resize(440, 260);
}

QString NewOrgDialog::check() const
{
    static const QRegularExpression taxNumber(QStringLiteral("^[0-9A-Za-z]{15,20}$"));
    static const QRegularExpression region(QStringLiteral("^[0-9]{2,6}$"));
    if (code->text().trimmed().isEmpty())
        return QStringLiteral("请填写账套编码。");
    if (!sds::IsOrgCode(code->text().trimmed()))
        return QStringLiteral("账套编码只能由字母、数字、- 和 _ 组成，最多 20 位。");
    if (name->text().trimmed().isEmpty())
        return QStringLiteral("请填写企业名称。");
    if (!taxNo->text().trimmed().isEmpty() && !taxNumber.match(taxNo->text().trimmed()).hasMatch())
        return QStringLiteral("纳税人识别号应为 15 至 20 位字母或数字。");
    if (!city->text().trimmed().isEmpty() && !region.match(city->text().trimmed()).hasMatch())
        return QStringLiteral("行政区划代码应为数字。");
    return {};
}

void NewOrgDialog::create()
{
    const QString problem = check();
    if (!problem.isEmpty()) {
        say(problem, true);
        return;
    }
    sds::OrgInfo org;
    org.code = code->text().trimmed();
    org.name = name->text().trimmed();
    org.taxNo = taxNo->text().trimmed().toUpper();
    org.cityCode = city->text().trimmed();
    org.isDSH = withSoftware_ ? QStringLiteral("1") : QStringLiteral("0");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        createdId_ = sds::AddOrganisation(org);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        say(QStringLiteral("账套未能建立：") +
                sds::UserMessage(e, QStringLiteral("请稍后重试，如仍不成功，请打开调试日志查看原因。"), QStringLiteral("new organisation")),
            true);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The new organisation is the one chosen last: lists preselect it.
    sds::settings::SetLastOrgCode(org.code);
    accept();
}

// ---- select organisation ----

SelectOrgDialog::SelectOrgDialog(QWidget* parent)
    : CompanionDialog(QStringLiteral("选择账套"), parent)
{
    auto* l = new QVBoxLayout(body());
    l->setContentsMargins(20, 16, 20, 16);
    l->addWidget(new QLabel(QStringLiteral("请选择要打开的账套："), body()));
    list = new QListWidget(body());
    list->setObjectName(QStringLiteral("list"));
    l->addWidget(list, 1);
    try {
        orgs_ = sds::ListOrganisations();
    } catch (const std::exception& e) {
        say(QStringLiteral("账套列表读取失败：") +
                sds::UserMessage(e, QStringLiteral("请关闭本窗口后重试。"), QStringLiteral("organisation list")),
            true);
    }
    const int current = sds::GetOrgID();
    for (const sds::OrgInfo& o : orgs_) {
        list->addItem(o.code + QStringLiteral(" - ") + o.name);
        if (o.id == current)
            list->setCurrentRow(list->count() - 1);
    }
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);
    okButton()->setEnabled(list->count() > 0);
    connect(okButton(), &QPushButton::clicked, this, [this] {
        if (list->currentRow() >= 0)
            accept();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    resize(420, 340);
}

sds::OrgInfo SelectOrgDialog::chosen() const
{
    const int row = list->currentRow();
    return row >= 0 && row < orgs_.size() ? orgs_[row] : sds::OrgInfo{};
}

// ---- ledger import ----

LedgerImportDialog::LedgerImportDialog(QWidget* parent)
    : CompanionDialog(QStringLiteral("导入财务数据"), parent)
{
    auto* l = new QVBoxLayout(body());
    l->setContentsMargins(20, 16, 20, 16);
    l->setSpacing(10);
    l->addWidget(new QLabel(QStringLiteral("账套：") + sds::GetOrgCode() + QStringLiteral(" - ") + sds::GetOrgName(), body()));
    auto* hint = new QLabel(QStringLiteral("选择财务软件导出的文件夹，其中应有 tEtlAccount.csv（科目）、tEtlBalance.csv（余额）"
                                           "和 tEtlVoucher.csv（凭证）三个文件。导入的年度将替换账套中该年度的账簿数据。"),
                            body());
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    l->addWidget(hint);
    auto* row = new QHBoxLayout;
    folder = new QLineEdit(body());
    folder->setObjectName(QStringLiteral("folder"));
    browse = new QPushButton(QStringLiteral("浏览…"), body());
    browse->setObjectName(QStringLiteral("browse"));
    browse->setProperty("secondary", true);
    row->addWidget(folder, 1);
    row->addWidget(browse);
    l->addLayout(row);
    progress = new QProgressBar(body());
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 1);
    progress->setValue(0);
    l->addWidget(progress);
    l->addStretch(1);
    okButton()->setText(QStringLiteral("导入"));
    cancelButton()->setText(QStringLiteral("关闭"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择数据文件夹"), folder->text(),
                                                              QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (!dir.isEmpty())
            folder->setText(QDir::toNativeSeparators(dir));
    });
    connect(okButton(), &QPushButton::clicked, this, [this] {
        if (runImport()) {
            sds::MsgInformation(QStringLiteral("提示"), report_);
            accept();
        }
    });
    resize(520, 260);
}

bool LedgerImportDialog::runImport()
{
    const QString dir = folder->text().trimmed();
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        say(QStringLiteral("请选择存放数据文件的文件夹。"), true);
        return false;
    }
    QStringList missing;
    for (const char* f : {"tEtlAccount.csv", "tEtlBalance.csv", "tEtlVoucher.csv"})
        if (!QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(f))))
            missing << QString::fromLatin1(f);
    if (!missing.isEmpty()) {
        say(QStringLiteral("文件夹中缺少：") + missing.join(QStringLiteral("、")), true);
        return false;
    }
    const int orgId = sds::GetOrgID();
    if (orgId <= 0) {
        say(QStringLiteral("请先选择账套。"), true);
        return false;
    }
    say(QStringLiteral("正在导入…"), false);
    okButton()->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const sds::LedgerImportResult r = sds::ImportLedger(orgId, dir, [this](int done, int total) {
        progress->setRange(0, qMax(1, total));
        progress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    okButton()->setEnabled(true);
    if (!r.ok) {
        progress->setValue(0);
        say(QStringLiteral("导入失败，账簿数据未作改动。\n") + r.message, true);
        return false;
    }
    progress->setRange(0, 1);
    progress->setValue(1);
    report_ = QStringLiteral("导入完成：科目 %1 个，余额 %2 行，凭证 %3 行。").arg(r.accounts).arg(r.balances).arg(r.vouchers);
    say(report_, false);
    imported_ = true;
    return true;
}

} // namespace ledgerlink
