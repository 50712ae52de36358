/*
 * Helpers shared by the editing windows: choosing the row they edit, formatting the source caption
 * and times, and building their buttons, layout, tab order and the copy-streams notice.
 * LayOutEditWindow reads the current format profile to decide whether the notice is shown.
 */
#include "ui/EditWindowSupport.h"

#include "jobs/BatchProgress.h"
#include "jobs/JobList.h"
#include "media/TextFormat.h"
#include "profiles/FormatProfile.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace quorvia::ui {

int EditedRow(TJobList& jobs)
{
    if (jobs.FocusedIndex() >= 0) return jobs.FocusedIndex();
    if (jobs.Empty()) return -1;
    // A side effect: opening an editor on a list with no focus selects and focuses the first row.
    jobs.Select(0);
    jobs.SetFocused(0);
    return jobs.FocusedIndex();
}

QString EditSourceCaption(const std::string& path, size_t limit, size_t kept)
{
    const std::string shown = ShortFileCaption(path, limit, kept);
    // Two spaces are added only when the path was shortened, so an unchanged path is shown exactly
    // as it is.
    return QString::fromStdString(shown == path ? shown : shown + "  ");
}

QString EditTimeText(int64_t us)
{
    return QString::fromStdString(ClockText(us));
}

void TTypedEdit::keyPressEvent(QKeyEvent* event)
{
    // The base class handles the key first, so returnPressed and editingFinished still fire.
    // Accepting the event afterwards keeps it from reaching the dialog, which would otherwise
    // press the default button.
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

QPushButton* EditButton(QWidget* parent, const char* caption, const char* name)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog, buttons are auto-default, and a focused one would take Enter. Turning this off
    // leaves Enter to the fields and the window's default button.
    b->setAutoDefault(false);
    return b;
}

void ChainTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // The first widget only starts the chain, so a list of zero or one widgets changes
        // nothing.
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QLabel* CopyNoticeLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QStringLiteral("lblCopyNotice"));
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(4);
    label->setAutoFillBackground(true);
    // The tooltip colour roles set the frame apart from the window's ordinary background.
    label->setBackgroundRole(QPalette::ToolTipBase);
    label->setForegroundRole(QPalette::ToolTipText);
    return label;
}

void LayOutEditWindow(QWidget* window, QLayout* top, QPushButton* ok, QPushButton* cancel, const char* copyNotice)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(window);
    if (copyNotice) {
        const TFormatProfileStore store = ProgramProfileStore();
        // The profile store is read when the window is laid out, so a later profile change does
        // not add or remove the notice.
        if (store.CopiesStreams(store.CurrentCode())) all->addWidget(CopyNoticeLabel(copyNotice, window));
    }
    // Stretch factor 1 gives any extra height to `top` rather than the notice or the buttons.
    all->addLayout(top, 1);
    all->addLayout(buttons);
}

}  // namespace quorvia::ui
