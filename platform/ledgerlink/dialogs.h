#pragma once
// The dialogs of the ledger companion.
#include "store/orgs.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace ledgerlink {

// Common look: a white body, a bottom bar with the buttons, a message line.
class CompanionDialog : public QDialog {
public:
    CompanionDialog(const QString& title, QWidget* parent);

protected:
    QWidget* body() const { return body_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // A message under the fields (red for an error).
    void say(const QString& text, bool error);

private:
    QWidget* body_;
    QLabel* message_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Whether the new organisation keeps its books in accounting software.
class OrgTypeDialog : public CompanionDialog {
public:
    explicit OrgTypeDialog(QWidget* parent);
    // 1: with accounting software; 0: without.
    int choice() const;
    void setChoice(int type);

private:
    QButtonGroup* group_;
};

// A new organisation: code, name, taxpayer number, region code.
class NewOrgDialog : public CompanionDialog {
public:
    NewOrgDialog(bool withSoftware, QWidget* parent);
    QLineEdit* code;
    QLineEdit* name;
    QLineEdit* taxNo;
    QLineEdit* city;
    int createdId() const { return createdId_; }
    // Checks the fields; an empty text when they are fine.
    QString check() const;

private:
    void create();
    bool withSoftware_;
    int createdId_ = 0;
};

// Picks one of the registered organisations.
class SelectOrgDialog : public CompanionDialog {
public:
    explicit SelectOrgDialog(QWidget* parent);
    QListWidget* list;
    sds::OrgInfo chosen() const;

private:
    QVector<sds::OrgInfo> orgs_;
};

// Imports the three ledger files of a folder into the session's organisation.
class LedgerImportDialog : public CompanionDialog {
public:
    explicit LedgerImportDialog(QWidget* parent);
    QLineEdit* folder;
    QPushButton* browse;
    QProgressBar* progress;
    bool imported() const { return imported_; }
    // What the last import did (for the closing notice).
    QString report() const { return report_; }
    // Runs the import of the folder in the field; true when it landed.
    bool runImport();

private:
    bool imported_ = false;
    QString report_;
};

} // namespace ledgerlink
