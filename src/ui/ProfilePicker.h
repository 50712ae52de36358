#pragma once
// The profile picker: a read-only field with the current profile's name, a
// drop button, and the owner-drawn catalogue list that opens above the
// field. The rows, their expanding and picking live in TCatalogueModel; this
// widget paints them and forwards the mouse and keys.
//
// A picker that stores its picks writes "FormatName"/"FormatCode" at once
// (the main window); one that does not keeps the pick to itself until its
// window confirms (the settings window).
#include "profiles/CatalogueModel.h"

#include <QAbstractScrollArea>
#include <QWidget>
#include <string>

class QLineEdit;
class QToolButton;

namespace quorvia::ui {

class TProfilePicker;

// The popup list.
class TCatalogueList : public QAbstractScrollArea {
    Q_OBJECT
public:
    TCatalogueList(TProfilePicker& picker, TCatalogueModel& model);

    // Row at a point of the viewport; -1 below the last row.
    int RowAt(const QPoint& viewportPos) const;
    // Rectangle of a row in viewport coordinates.
    QRect RowRect(int row) const;
    void UpdateScrollRange();
    void ScrollToRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintRow(QPainter& p, int row, const QRect& rect) const;
    void Press(int row, int x);

    TProfilePicker& picker_;
    TCatalogueModel& model_;
};

class TProfilePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0xF6F7F8;

    TProfilePicker(std::string settingsFile, bool storePicks, QWidget* parent = nullptr);
    ~TProfilePicker() override;

    // Builds the catalogue list and shows "FormatName" in the field.
    void Build();
    // Shows a name in the field without touching the INI (settings window).
    void SetCurrent(const std::string& name, int code);

    QLineEdit* Field() const { return field_; }
    QToolButton* DropButton() const { return dropButton_; }
    TCatalogueList* List() const { return list_; }
    TCatalogueModel& Model() { return model_; }

    std::string CurrentName() const { return current_.Name; }
    int CurrentCode() const;

    bool StoresPicks() const { return storePicks_; }
    bool ListVisible() const;
    // A click on the field or the drop button: hides a visible list, else
    // opens it. Double click opens without recomputing the height.
    void FieldClick();
    void DropClick();
    void FieldDoubleClick();
    void HideList();
    void StoreCategoryStates() { model_.StoreCategoryStates(); }

    // Called by the list.
    void RowPicked(int row);

signals:
    // The field's text changed (a pick, or the list was built): the
    // parameter panel reloads.
    void ProfileChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenList(bool writeField, bool recomputeHeight, bool movePointer);
    void SetFieldText(const std::string& text);

    TCatalogueModel model_;
    bool storePicks_;
    TCurrentProfile current_;
    QLineEdit* field_ = nullptr;
    QToolButton* dropButton_ = nullptr;
    TCatalogueList* list_ = nullptr;
};

}  // namespace quorvia::ui
