/*
 * Lists the script files of one folder in a single Qt model and shows that model through two
 * stacked views, an icon or list view and a details table. ShowView() remembers the wanted view,
 * refills the model from the folder and then sets up the view. Each row's name item keeps the
 * file's path; the model's mimeData() packs that path, and ScriptFileOf() turns the packed data
 * back into a path.
 */
#include "gui/script_icon_list.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <algorithm>

#include "gui/qt_text.h"

namespace tovi::gui {
namespace {

constexpr int kPathRole = Qt::UserRole + 1;

// The model gives each dragged item's path under the script file type.
class ScriptFileModel : public QStandardItemModel {
 public:
  using QStandardItemModel::QStandardItemModel;

  QStringList mimeTypes() const override { return {kScriptFileMimeType}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    // The first index is enough: the size and date items of a row cannot be dragged, so the
    // details view passes the name item, which holds the path.
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kScriptFileMimeType, indexes.front().data(kPathRole).toString().toLatin1());
    return data;
  }
};

QList<QStandardItem*> Row(const ScriptFileEntry& file, const QIcon& icon) {
  auto* name = new QStandardItem(icon, ToQt(file.name));
  // The path's bytes are kept as they are: a Latin-1 string gives them back unchanged.
  name->setData(QString::fromLatin1(file.path.string()), kPathRole);
  name->setDragEnabled(true);
  auto* size = new QStandardItem(QLocale().toString(static_cast<qulonglong>(file.size)));
  size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* modified =
      new QStandardItem(QDateTime::fromSecsSinceEpoch(file.modified).toString("yyyy/MM/dd HH:mm"));
  for (QStandardItem* item : {size, modified}) item->setDragEnabled(false);
  return {name, size, modified};
}

}  // namespace

std::optional<std::filesystem::path> ScriptFileOf(const QMimeData& data) {
  // Other dragged data gives nullopt, so a caller can tell a script file from plain text, for
  // example.
  if (!data.hasFormat(kScriptFileMimeType)) return std::nullopt;
  return std::filesystem::path(data.data(kScriptFileMimeType).toStdString());
}

ScriptIconList::ScriptIconList(std::filesystem::path script_dir, Ui& ui)
    : script_dir_(std::move(script_dir)), ui_(ui), model_(new ScriptFileModel(this)) {
  setObjectName("script_icon_list");
  list_ = new QListView;
  details_ = new QTreeView;
  details_->setRootIsDecorated(false);
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{list_, details_}) {
    view->setModel(model_);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view, &QAbstractItemView::clicked, this, &ScriptIconList::ShowName);
    addWidget(view);
  }
  setMaximumHeight(140);
}

QAbstractItemView* ScriptIconList::current_view() {
  // The cast gives both branches one type. All views but the details table share list_, set up
  // differently.
  return view_ == ScriptListView::kDetails ? static_cast<QAbstractItemView*>(details_) : list_;
}

void ScriptIconList::ShowView(ScriptListView view) {
  view_ = view;
  // Filled before the grid is set, because LargeIconGrid() measures the names in the model.
  Refill();
  const bool large = view == ScriptListView::kLargeIcons;
  list_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
  list_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  // With wrapping on, the list runs down in columns and the icons run in rows.
  list_->setFlow(view == ScriptListView::kList ? QListView::TopToBottom : QListView::LeftToRight);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setMovement(QListView::Static);
  // An empty size switches the grid off.
  list_->setGridSize(large ? LargeIconGrid() : QSize());
  list_->setWordWrap(large);
  setCurrentWidget(current_view());
  show();
}

// Wide enough for the longest name: a file name has no blank to wrap at.
QSize ScriptIconList::LargeIconGrid() const {
  int width = 96;
  for (int row = 0; row < model_->rowCount(); ++row) {
    // A name 150 pixels wide makes the cells 166 wide; one of 60 leaves the minimum of 96.
    width = std::max(width, list_->fontMetrics().horizontalAdvance(model_->item(row)->text()) + 16);
  }
  return {width, 32 + 2 * list_->fontMetrics().height()};
}

void ScriptIconList::Refill() {
  // clear() drops the header labels with the rows, so they are set again each time.
  model_->clear();
  model_->setHorizontalHeaderLabels({Caption("名前"), Caption("サイズ"), Caption("更新日時")});
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const ScriptFileEntry& file : ListScriptFiles(script_dir_)) {
    model_->appendRow(Row(file, icon));
  }
  // Comes after the labels, which give the emptied model its columns; before them there is no
  // first section to stretch.
  details_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

void ScriptIconList::ShowName(const QModelIndex& index) {
  // The click may land on any column, so the name is read from column 0 of that row.
  ui_.ShowMessage(FromQt(model_->index(index.row(), 0).data().toString()));
}

}  // namespace tovi::gui
