/*
 * Builds the modal about window and the link label it uses. The constructor lays out the logo,
 * name, link, two text lines and the OK button. The name and link are filled from the global
 * object each time the window is shown, so they reflect its current values. The link label changes
 * colour on hover and opens its address through the shell on a left click.
 */
#include "ui/FormAbout.h"

#include "app/GlobalObject.h"
#include "ui/CatalogueIcons.h"
#include "ui/Messages.h"
#include "ui/ShellOpen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvia::ui {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblLink"));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // The hover events swap this colour between blue and red.
    SetColour(Qt::blue);
}

void TLinkLabel::SetUrl(const QString& url)
{
    url_ = url;
    // The address doubles as the visible text.
    setText(url);
}

void TLinkLabel::SetColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    SetColour(Qt::red);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    SetColour(Qt::blue);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Requiring the release inside the label lets a press that is dragged off cancel the click. An
    // empty address never opens anything.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !url_.isEmpty())
        OpenOrTell(url_.toStdString());
    QLabel::mouseReleaseEvent(event);
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QString::fromUtf8(kAboutTitle));
    setModal(true);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    // The logo is drawn once, at the pixel ratio in effect when the window is made.
    logo->setPixmap(ProductLogo(64, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    lblName_ = new QLabel(this);
    lblName_->setObjectName(QStringLiteral("lblName"));
    QFont bold = lblName_->font();
    bold.setBold(true);
    lblName_->setFont(bold);
    lblLink_ = new TLinkLabel(this);
    auto* line1 = new QLabel(QString::fromUtf8(kAboutLine1), this);
    auto* line2 = new QLabel(QString::fromUtf8(kAboutLine2), this);
    line1->setWordWrap(true);
    line2->setWordWrap(true);
    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOk), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(lblName_);
    text->addWidget(lblLink_);
    text->addWidget(line1);
    text->addWidget(line2);
    text->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    // kWidth and kHeight are applied here and again on every show.
    resize(kWidth, kHeight);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    // Any size the user left from an earlier showing is reset.
    resize(kWidth, kHeight);
    setWindowTitle(QString::fromUtf8(kAboutTitle));
    // Without a global object, the name and link keep their earlier text, which is empty on the
    // first show.
    if (const TGlobalObject* g = GlobalObject()) {
        lblName_->setText(QString::fromStdString(g->ProductName() + g->VersionText()));
        lblLink_->SetUrl(QString::fromStdString(g->WebURL()));
    }
    QDialog::showEvent(event);
}

}  // namespace quorvia::ui
