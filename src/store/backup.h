#pragma once
// Backups of one organisation that a user can trust, and their restore.
//
// A backup is a consistent copy of the organisation taken while others keep
// working: on SQLite through SQLite's online backup, on a server through
// pg_dump of the organisation's schema (one snapshot). It is written as a
// ".sdsbak" file (store/backupfile.h) named "<OrgCode>-<OrgName>-<yyyyMMdd-
// HHmmss>.sdsbak" in the home's backup folder unless named otherwise, with a
// manifest of what it holds.
//
// A restore checks the whole file first-hand (every byte against the
// manifest's checksums) and refuses a damaged one. It restores into the
// registered organisation of the manifest's code, refusing one that holds
// another organisation (another taxpayer number) or that is not registered,
// unless asked to register the backup as a new organisation. It lands in one
// step: on SQLite the live database takes the restored pages in one
// transaction of its own (processes that have it open see the old state or
// the new); on a server the data is loaded into a schema of its own that
// takes the organisation's place in the same transaction. Until that
// commits the old state stays, and a failure or a killed process leaves it
// as it was. A backup taken on either engine restores on either.
#include "store/backupfile.h"

#include <QString>
#include <QVector>

namespace sds {

// <home>/backup
QString BackupFolder();

// "<OrgCode>-<OrgName>-<yyyyMMdd-HHmmss>.sdsbak", with characters that a
// file name cannot hold replaced by "_".
QString DefaultBackupName(const QString& orgCode, const QString& orgName, const QDateTime& when);

struct BackupResult {
    bool ok = false;
    QString file;
    BackupManifest manifest;
    QString message; // for the user, when not ok
};
// Backs up organisation `orgId` to `out`: a file, a folder (the default name
// inside it), or empty (the default name in BackupFolder()).
BackupResult BackupOrganisation(int orgId, const QString& out = QString());

struct RestoreOptions {
    // Registers the backup as a new organisation (with `code`, or the
    // backup's code when empty) instead of restoring over a registered one.
    bool asNew = false;
    QString code;
};
struct RestoreResult {
    bool ok = false;
    int orgId = 0;
    bool created = false; // a new organisation was registered
    QString message;      // for the user, when not ok
};
RestoreResult RestoreOrganisation(const QString& file, const RestoreOptions& options = {});

struct BackupListEntry {
    QString file;          // the file name in the folder
    bool readable = false; // the manifest could be read and checked
    QString problem;       // why not
    BackupManifest manifest;
};
// The ".sdsbak" files of `folder` (empty: BackupFolder()), by name, with
// their manifests (the data itself is checked by a restore).
QVector<BackupListEntry> ListBackups(const QString& folder = QString());

} // namespace sds
