/*
 * Shows modal message boxes with QMessageBox over the active window, and holds the process-wide
 * IMessageBoxes behind MessageBoxes and SetMessageBoxes. Each call builds a box on the stack, runs
 * exec and reads the answer from it.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace quorvia::ui {

namespace {

QMessageBox::Icon IconOf(TMessageKind kind)
{
    switch (kind) {
    case mkInformation: return QMessageBox::Information;
    case mkWarning: return QMessageBox::Warning;
    case mkError: return QMessageBox::Critical;
    // mkPlain falls through to the box with no icon.
    case mkPlain: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void TQtMessageBoxes::Show(TMessageKind kind, const QString& title, const QString& text)
{
    QMessageBox box(IconOf(kind), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool TQtMessageBoxes::ShowWithAction(TMessageKind kind, const QString& title, const QString& text,
                                     const QString& action)
{
    QMessageBox box(IconOf(kind), title, text, QMessageBox::Ok, QApplication::activeWindow());
    QPushButton* chosen = box.addButton(action, QMessageBox::ActionRole);
    // Ok stays the default button, so pressing Enter does not pick the action. Any close other
    // than clicking the action button returns false.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == chosen;
}

bool TQtMessageBoxes::Question(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

namespace {
std::shared_ptr<IMessageBoxes>& Slot()
{
    static std::shared_ptr<IMessageBoxes> slot = std::make_shared<TQtMessageBoxes>();
    return slot;
}
}  // namespace

std::shared_ptr<IMessageBoxes> MessageBoxes() { return Slot(); }

void SetMessageBoxes(std::shared_ptr<IMessageBoxes> boxes)
{
    // A null argument puts the Qt boxes back, so MessageBoxes never hands out null.
    Slot() = boxes ? std::move(boxes) : std::make_shared<TQtMessageBoxes>();
}

}  // namespace quorvia::ui
