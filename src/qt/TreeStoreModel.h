#pragma once
// Shows a CTreeStore in a QTreeView. Holds only a pointer to the store; a model
// index carries the item's packed handle, so nothing is kept per item here.
// The store must outlive the model.

#include <QAbstractItemModel>
#include <QIcon>
#include <QScopeGuard>
#include <QVector>

#include "store/TreeStore.h"

Q_DECLARE_METATYPE(TreeItem)

class CTreeStoreModel : public QAbstractItemModel, private ITreeObserver {
    Q_OBJECT
public:
    explicit CTreeStoreModel(CTreeStore* store, QObject* parent = nullptr);
    ~CTreeStoreModel() override;

    // The pictures for the store's image numbers (index = image number).
    void SetImages(const QVector<QIcon>& images);
    // Views see an empty tree from now until the store's next reset ends: a long
    // batched update (a load in slices) runs the event loop meanwhile, and a view
    // that lays itself out then must see neither the old tree going nor the new one
    // growing. Call it before the update begins.
    void ShowEmptyUntilReset();

    // Runs change (which may expand or collapse any number of items) inside one model
    // reset: views forget their expanded rows at once, which costs far less than
    // being told of each. The store's other reports during change are not passed on.
    // The reset ends however change ends.
    template <class Change> void ResetAround(Change&& change)
    {
        beginResetModel();
        m_bResetting = true;
        const auto end = qScopeGuard([this] {
            m_bResetting = false;
            endResetModel();
        });
        change();
    }

    // How a comment, processing instruction, DOCTYPE or CDATA label shows in the tree:
    // one line (its runs of white space one blank), at most kMaxShown characters, the
    // rest cut to "..."; the whole label is the row's tool tip (up to kMaxToolTip
    // bytes). The item keeps it whole.
    static constexpr int kMaxShown = 160;
    static constexpr size_t kMaxToolTip = 4096;
    static QString ShownLabel(std::string_view label);

    // The one pair of conversions between indexes and handles.
    TreeItem itemFor(const QModelIndex& index) const;
    QModelIndex indexFor(TreeItem item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit is not applied here: labelEdited asks the pane, which checks the name rules.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The user finished editing an item's label in the view (not emitted on cancel).
    void labelEdited(TreeItem item, const QString& text);
    // The store expanded or collapsed an item; the pane mirrors it in the view.
    void expandChanged(const QModelIndex& index, bool expanded);
    // The store's caret moved (old item possibly stale).
    void caretChanged(TreeItem oldItem, TreeItem newItem);

private:
    void OnBeginInsert(TreeItem parent, int row) override;
    void OnEndInsert(TreeItem item) override;
    void OnBeginRemove(TreeItem parent, int row) override;
    void OnEndRemove() override;
    void OnBeginMove(TreeItem srcParent, int srcRow, TreeItem dstParent, int dstRow) override;
    void OnEndMove(TreeItem item) override;
    void OnBeginReset() override;
    void OnEndReset() override;
    void OnItemChanged(TreeItem item) override;
    void OnExpandChanged(TreeItem item, bool expanded) override;
    void OnSelChanged(TreeItem oldItem, TreeItem newItem) override;

    CTreeStore* m_store;
    QVector<QIcon> m_images;
    bool m_bResetting = false;
    bool m_bEmptyUntilReset = false; // ShowEmptyUntilReset, until OnEndReset
};
