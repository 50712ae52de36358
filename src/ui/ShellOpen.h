#pragma once
// The shell's "open" of a folder or web address, behind an interface so that
// tests never open anything.
#include <memory>
#include <string>

namespace quorvia::ui {

class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // A target with "://" is an address, anything else a local path. False
    // when nothing could open it (a path that does not exist, no program).
    virtual bool Open(const std::string& target) = 0;
};

// QDesktopServices::openUrl (xdg-open).
class TQtShellOpener : public IShellOpener {
public:
    bool Open(const std::string& target) override;
};

std::shared_ptr<IShellOpener> ShellOpener();
// Opens the target and tells the user when nothing could open it.
bool OpenOrTell(const std::string& target);
void SetShellOpener(std::shared_ptr<IShellOpener> opener);

}  // namespace quorvia::ui
