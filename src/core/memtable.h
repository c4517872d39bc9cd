#pragma once
// An in-memory table: the rows a form edits detached from the database.
// Fields, rows, a current record, a filter, a sort index and a change log.
#include "core/export.h"
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace sds {

struct MemField {
    enum class Kind { Data, Calculated, Lookup };
    QString name;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
    bool autoNumber = false;
    bool largeObject = false; // memo, binary, graphic
    Kind kind = Kind::Data;
};

class SDS_SHARED_TYPE MemTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MemTable {
public:
    enum class RowState { Unchanged, Inserted, Modified };

    MemTable() = default;
    explicit MemTable(QVector<MemField> fields);

    // Structure
    const QVector<MemField>& fields() const { return fields_; }
    void setFields(QVector<MemField> fields); // drops all rows
    int fieldIndex(const QString& name) const; // -1 when missing (letter case ignored)
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    int fieldCount() const { return int(fields_.size()); }

    // Open state: a table is active once it has fields.
    bool isActive() const { return active_; }
    void setActive(bool a) { active_ = a; }
    void close();

    // Rows as seen through the filter and the sort index.
    int recordCount() const;
    int recNo() const { return cur_; } // 0-based position in the view, -1 when empty
    bool eof() const { return cur_ < 0 || cur_ >= recordCount(); }
    bool first();
    bool next();
    bool moveTo(int viewRow);
    QVariant value(int viewRow, int field) const;
    QVariant value(int viewRow, const QString& field) const;
    QVariant fieldValue(const QString& field) const; // of the current record
    // Editing (through the view): values change at once and mark the row modified.
    void setValue(int viewRow, int field, const QVariant& v);
    void setValue(int viewRow, const QString& field, const QVariant& v);
    void setFieldValue(const QString& field, const QVariant& v);
    int append(const QVector<QVariant>& values = {}); // returns the view row of the new record
    void removeRow(int viewRow);
    void clearRows();
    // Replaces all rows with `rows`, each counted as unchanged.
    void loadRows(QVector<QVector<QVariant>> rows);

    // Direct access to stored rows (unfiltered, unsorted).
    int rowCount() const { return int(rows_.size()); }
    const QVector<QVariant>& row(int storedRow) const { return rows_[storedRow].values; }
    int storedRow(int viewRow) const;
    // The view row showing stored row `storedRow`, -1 when the filter hides it.
    int viewRowOf(int storedRow) const;
    // Sets a value of a stored row, shown or not (marks the row modified).
    void setStoredValue(int storedRow, int field, const QVariant& v);

    // Change log
    RowState rowState(int viewRow) const;
    bool hasChanges() const;
    void mergeChangeLog(); // every row counts as unchanged
    int deletedCount() const { return deleted_; }

    // Filter: a predicate over stored rows; empty clears it.
    using RowFilter = std::function<bool(const MemTable&, int storedRow)>;
    void setFilter(RowFilter f);
    // Sort index: fields in order, those in `descending` sort downward.
    // An empty key list keeps the stored order. Unknown fields throw.
    void setSortIndex(const QString& name, const QStringList& keys, const QStringList& descending = {});
    void clearSortIndex();
    QString sortIndexName() const { return indexName_; }
    QStringList sortKeys() const { return sortKeys_; }
    QStringList sortDescending() const { return sortDesc_; }

private:
    struct Row {
        QVector<QVariant> values;
        RowState state = RowState::Unchanged;
    };
    void rebuildView();

    QVector<MemField> fields_;
    QVector<Row> rows_;
    QVector<int> view_; // stored row per view row
    RowFilter filter_;
    QString indexName_;
    QStringList sortKeys_;
    QStringList sortDesc_;
    int cur_ = -1;
    int deleted_ = 0;
    bool active_ = false;
};

// Compares two values as a sort would: nulls first, numbers numerically, text by code points.
int CompareVariants(const QVariant& a, const QVariant& b);

} // namespace sds
