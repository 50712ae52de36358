#pragma once
// The about window: product name and version, a link to the web page, a
// logo and two fixed lines.
#include <QDialog>
#include <QLabel>

class QPushButton;

namespace quorvia::ui {

// The link: blue with a hand cursor, red while the mouse is over it; a
// click opens the address through the shell.
class TLinkLabel : public QLabel {
public:
    explicit TLinkLabel(QWidget* parent = nullptr);
    void SetUrl(const QString& url);
    QString Url() const { return url_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetColour(const QColor& colour);
    QString url_;
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 190;

    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* NameLabel() const { return lblName_; }
    TLinkLabel* Link() const { return lblLink_; }
    QPushButton* OkButton() const { return btnOk_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblName_ = nullptr;
    TLinkLabel* lblLink_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

}  // namespace quorvia::ui
