#pragma once
// Small rules the editing windows share.
#include <QLineEdit>
#include <QString>
#include <initializer_list>
#include <cstdint>
#include <string>

class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace quorvia {
class TJobList;
}

namespace quorvia::ui {

// The row an editing window works on: the focused row; when no row has the
// focus and the list is not empty, the first row is selected and focused.
// -1 when there is none.
int EditedRow(TJobList& jobs);

// The source path as the editing windows show it: as it is below limit
// characters, else its first kept, "..", its extension and two spaces.
QString EditSourceCaption(const std::string& path, size_t limit = 51, size_t kept = 44);

// Microseconds as hh:mm:ss.mmm.
QString EditTimeText(int64_t us);

// A field of an editing window where Enter confirms what was typed and goes
// no further: it must not also press the window's default "Ok" and close it.
class TTypedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A button of an editing window: Enter in a field never presses it.
QPushButton* EditButton(QWidget* parent, const char* caption, const char* name);

// The window's layout: `top` over the OK and Cancel buttons at the right.
// With copyNotice, and the current profile copies the streams, that text
// stands above `top` ("lblCopyNotice"): what the window sets cannot apply.
void LayOutEditWindow(QWidget* window, QLayout* top, QPushButton* ok, QPushButton* cancel,
                      const char* copyNotice = nullptr);

// A notice of what a copy-streams profile leaves out, in an information
// frame that wraps its words.
QLabel* CopyNoticeLabel(const char* text, QWidget* parent);

// Tab moves through the widgets in this order.
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

}  // namespace quorvia::ui
