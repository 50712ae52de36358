#pragma once
// The job list as a Qt table model over TJobList: the rows, their texts and
// check marks live in TJobList only; this model forwards its change
// notifications to the view and its check-box edits back to the list.
#include "jobs/JobList.h"

#include <QAbstractTableModel>

namespace quorvia::ui {

class TJobListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The Source cell's marks as letters ("T", "C", "E" for trim, crop and
    // effects), in that order; empty without any.
    static constexpr int kMarksRole = Qt::UserRole + 1;

    explicit TJobListModel(TJobList& list, QObject* parent = nullptr);
    ~TJobListModel() override;

    TJobList& List() { return list_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

signals:
    // The list's selection or focus mark moved (row or -1).
    void ListSelectionChanged(int row);

private:
    void OnChange(const TJobListChange& change);

    TJobList& list_;
    int observerId_ = 0;
};

}  // namespace quorvia::ui
