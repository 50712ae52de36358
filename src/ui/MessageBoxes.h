#pragma once
// Modal message boxes go through this interface so that tests can record
// them instead of showing them.
#include <QString>
#include <memory>

namespace quorvia::ui {

enum TMessageKind { mkPlain, mkInformation, mkWarning, mkError };

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Shows the text modally with an OK button and returns when it is closed.
    virtual void Show(TMessageKind kind, const QString& title, const QString& text) = 0;
    // A question with Yes and No; true = Yes. Recorders see it as a warning
    // answered Yes.
    virtual bool Question(const QString& title, const QString& text)
    {
        Show(mkWarning, title, text);
        return true;
    }
    // The text with OK and one more button named action; true when that
    // one was chosen.
    virtual bool ShowWithAction(TMessageKind kind, const QString& title, const QString& text,
                                [[maybe_unused]] const QString& action)
    {
        Show(kind, title, text);
        return false;
    }
};

// QMessageBox over the active window.
class TQtMessageBoxes : public IMessageBoxes {
public:
    void Show(TMessageKind kind, const QString& title, const QString& text) override;
    bool Question(const QString& title, const QString& text) override;
    bool ShowWithAction(TMessageKind kind, const QString& title, const QString& text, const QString& action) override;
};

// The process's message boxes; the Qt ones unless replaced.
std::shared_ptr<IMessageBoxes> MessageBoxes();
void SetMessageBoxes(std::shared_ptr<IMessageBoxes> boxes);

}  // namespace quorvia::ui
