#include "profiles/CurrentProfile.h"
#include "ui/FormMain.h"
#include "ui/JobListView.h"
#include "ui/Messages.h"
#include "ui/ParameterPanel.h"
#include "ui/ProfilePicker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvia::ui {

void TfrmMain::BuildProfileArea()
{
    auto* column = new QVBoxLayout(pnlProfile_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8(kLblOutputFormat), pnlProfile_);
    picker_ = new TProfilePicker(settingsIni_->FileName(), true, pnlProfile_);
    label->setBuddy(picker_->Field());
    row->addWidget(label);
    row->addWidget(picker_, 1);
    column->addLayout(row);
    panel_ = new TParameterPanel(TParameterPanel::pmWriteOnChange, pnlProfile_);
    row->addWidget(panel_->DefaultButton());
    column->addWidget(panel_);
    connect(picker_, &TProfilePicker::ProfileChanged, this, &TfrmMain::ProfileChanged);
    // Tab order: job list, profile, "Default", then the boxes.
    setTabOrder(lvFiles_, picker_->Field());
    setTabOrder(picker_->Field(), panel_->DefaultButton());
    setTabOrder(panel_->DefaultButton(), panel_->Box(TChoiceKey::ckVideoSize));
}

// The field's text changed: the panel shows the current profile.
void TfrmMain::ProfileChanged()
{
    panel_->Load(ReadFormatCode(*settingsIni_));
    ShowDestinations();
}

void TfrmMain::RebuildCatalogue()
{
    const QString before = picker_->Field()->text();
    picker_->Build();
    // Built with the same name as before, the field does not change: the
    // panel still reloads, the profile's values may have changed.
    if (picker_->Field()->text() == before) ProfileChanged();
}

void TfrmMain::PanelFollowsSelection()
{
    if (!panel_) return;
    const int row = jobs_.SelectedIndex();
    if (row < 0 || row >= jobs_.Count()) {
        panel_->SetSourceFacts(0, 0, 0, 0);
        return;
    }
    const TlvFilesRecord& job = jobs_.Record(row);
    const double seconds = job.TrimDuration > 0 ? job.TrimDuration / 1e6 : job.Duration - job.TrimStart / 1e6;
    const TJobRow& shown = jobs_.Row(row);
    panel_->SetSourceFacts(seconds, shown.PictureWidth, shown.PictureHeight, shown.PictureRate);
}

}  // namespace quorvia::ui
