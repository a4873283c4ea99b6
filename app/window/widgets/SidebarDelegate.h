// Draws the sidebar's rows from the model's roles: section headers in a
// small bold secondary text, the caption in the caption font and the
// placeholder colour, list, folder and scan rows as an icon (or a spinner
// while scanning) beside two lines (the title, then the detail in the
// caption font and the secondary colour), the hint in the secondary colour,
// and tool rows with their icon and, for the window tools, the trailing
// "opens a window" mark, and smart filter rows with their icon, semibold
// with a trailing checkmark in the accent colour while applied. The inline
// rename field is its editor.
//
// Threading: main thread.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace kel {

class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kIconSize = 16;
    static constexpr int kTwoLineHeight = 36;
    static constexpr int kLineHeight = 26;
    static constexpr int kHeaderHeight = 26;

    explicit SidebarDelegate(QObject* parent = nullptr);

    // The spinner's phase, 0–11, advanced by the view while a scan runs.
    void setSpinnerPhase(int phase) { spinnerPhase_ = phase; }
    // Makes the inline rename field for a list row.
    void setEditorFactory(std::function<QWidget*(QWidget* parent, const QModelIndex&)> factory) {
        editorFactory_ = std::move(factory);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The width a one-line row needs to show `title` whole in `font`, beside
    // its icon and before a trailing mark, its level's indentation aside.
    static int rowWidth(const QString& title, const QFont& font);

    // Paints a spinner of 12 spokes in `rect`.
    static void paintSpinner(QPainter* painter, const QRectF& rect, const QColor& color, int phase);

  protected:
    // The rename field keeps its keys and focus to itself (it reports once).
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    int spinnerPhase_ = 0;
    std::function<QWidget*(QWidget*, const QModelIndex&)> editorFactory_;
};

}  // namespace kel
