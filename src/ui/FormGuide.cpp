/*
 * Shows a Markdown guide file in a dialog that holds a text browser and a Close button. ShowGuide
 * checks the file, loads it into the browser by its absolute path and brings the window to the
 * front.
 */
#include "ui/FormGuide.h"

#include "ui/Messages.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvia::ui {

TfrmGuide::TfrmGuide(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGuide"));
    setWindowTitle(QString::fromUtf8(kGuideTitle));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txtGuide"));
    // Clicked links go to the system instead of being followed inside the browser.
    browser_->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QString::fromUtf8(kBtnGuideClose), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(browser_, 1);
    column->addWidget(buttons);
    resize(kWidth, kHeight);
}

bool TfrmGuide::ShowGuide(const QString& path)
{
    const QFileInfo file(path);
    // A missing, non-regular or unreadable path returns false before anything is loaded or shown.
    if (!file.isFile() || !file.isReadable()) return false;
    // Pictures are found beside the guide, as the links in it say.
    browser_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::MarkdownResource);
    show();
    raise();
    activateWindow();
    return true;
}

}  // namespace quorvia::ui
