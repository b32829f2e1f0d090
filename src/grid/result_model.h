#pragma once

#include "db/result_set.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace grid {

// A result set shown in a grid view. The rows stay in the result's compact
// storage; a cell becomes text only when the view asks for it. Sorting and
// filtering build index vectors over the stored rows, never copies.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // Replaces everything the model shows.
    void setResult(db::ResultSet rows);
    const db::ResultSet& result() const { return result_; }
    void clear();

    // The field that identifies a row (from the result's primary key); empty: none.
    void setKeyField(const QString& field) { keyField_ = field; }
    const QString& keyField() const { return keyField_; }

    // The stored row shown at view row `row`.
    qsizetype sourceRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    db::ResultSet result_;
    QString keyField_;
    std::vector<qsizetype> order_; // view row -> stored row; empty: identity
};

} // namespace grid
