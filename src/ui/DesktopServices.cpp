/*
 * Desktop implementations of the job code's prompts, shell opening, shutdown, open dialog and
 * folder picker. Shutdown, the open dialog and the folder chooser each sit in a function-local
 * static slot that is created on first use. Setting a slot replaces it for the rest of the
 * process, and passing null restores the default for shutdown and the dialog. The open dialog
 * builds its filter list from a fixed table and can return folders instead of files through an
 * extra button.
 */
#include "ui/DesktopServices.h"

#include "ui/Application.h"
#include "ui/FormDirectory.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/ShellOpen.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

namespace quorvia::ui {

void TDesktopPrompts::Warning(const std::string& caption, const std::string& text)
{
    MessageBoxes()->Show(mkWarning, QString::fromStdString(caption), QString::fromStdString(text));
}

bool TDesktopPrompts::Question(const std::string& caption, const std::string& text)
{
    return MessageBoxes()->Question(QString::fromStdString(caption), QString::fromStdString(text));
}

void TDesktopShellOpen::Open(const std::string& target)
{
    // Only the latest failure is kept: a second failure before TakeFailure overwrites the first,
    // and a success leaves an earlier failure in place.
    if (!ShellOpener()->Open(target)) failed_ = target;
}

void TSystemShutdown::RequestShutdown()
{
    // The result is not checked: the system decides.
    QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

namespace {

std::shared_ptr<IShutdown>& ShutdownSlot()
{
    // Defaults to the real shutdown until SetShutdown replaces it.
    static std::shared_ptr<IShutdown> slot = std::make_shared<TSystemShutdown>();
    return slot;
}

std::shared_ptr<IOpenFilesDialog>& DialogSlot()
{
    static std::shared_ptr<IOpenFilesDialog> slot = std::make_shared<TQtOpenFilesDialog>();
    return slot;
}

struct TFilter {
    const char* Description;
    const char* Patterns;
};

// Each entry is a description and its ';'-separated patterns, in the order the dialog lists them;
// the first entry is the one preselected.
constexpr TFilter kFilters[] = {
    {"All Supported Video Formats",
     "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.M4V;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;"
     "*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;"},
    {"All Supported Audio Formats",
     "*.MP3;*.AAC;*.WAV;*.WMA;*.OGG;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;"
     "*.TTA;*.AC3;*.DTS;"},
    {"AVI files (*.avi)", "*.avi"},
    {"MPEG4 files (*.mp4)", "*.mp4"},
    {"MPEG files (*.mpg,*.mpeg)", "*.mpg;*.mpeg"},
    {"3GP files (*.3gp,*.3g2)", "*.3gp;*.3g2"},
    {"Itunes Video files (*.m4v)", "*.m4v"},
    {"Windows Media files (*.wmv,*.asf)", "*.wmv;*.asf"},
    {"Real Media files (*.rm,*.rmvb)", "*.rm;*.rmvb"},
    {"Video CD files (*.dat)", "*.dat"},
    {"Quick Time files (*.mov)", "*.mov"},
    {"Flash Video files (*.flv)", "*.flv"},
    {"Matroska Video files (*.mkv)", "*.mkv"},
    {"MJPEG Video files (*.mjpg,*.mjpeg)", "*.mjpg;*.mjpeg"},
    {"Animated GIF files (*.gif)", "*.gif"},
    {"H.264/MPEG4 AVC Video files (*.mts,*.m2ts)", "*.mts;*.m2ts"},
    {"DVD video object files (*.vob)", "*.vob"},
    {"MPEG-1 Video files (*.mpv)", "*.mpv"},
    {"Video Transport Stream files (*.ts)", "*.ts"},
    {"TP Video files (*.tp)", "*.tp"},
    {"Maceomeida Flash files (*.swf)", "*.swf"},
    {"MP3 Audio files (*.mp3)", "*.mp3"},
    {"Advanced Audio Coding files (*.aac)", "*.aac"},
    {"Monkey's Audio files (*.ape)", "*.ape"},
    {"Ogg Vorbis Audio files (*.ogg)", "*.ogg"},
    {"Windows Media Audio files (*.wma)", "*.wma"},
    {"MusePack Audio files (*.mpc)", "*.mpc"},
    {"MPEG Audio files (*.mpa)", "*.mpa"},
    {"MPEG-4 Audio files (*.m4a)", "*.m4a"},
    {"Matroska Audio files (*.mka)", "*.mka"},
    {"DTS Audio files (*.dts)", "*.dts"},
    {"Audio Codec 3 files (*.ac3)", "*.ac3"},
    {"Speex Audio files (*.spx)", "*.spx"},
    {"Real Audio files (*.ra,*.ram)", "*.ra;*.ram"},
    {"MPEG Layer II Compressed Audio files (*.mp2)", "*.mp2"},
    {"All files (*.*)", "*.*"},
};

TFolderChooser& ChooserSlot()
{
    // Starts empty, so ChooseFolder falls back to the folder picker window until SetFolderChooser
    // installs a chooser.
    static TFolderChooser slot;
    return slot;
}

}  // namespace

std::shared_ptr<IShutdown> Shutdown() { return ShutdownSlot(); }
void SetShutdown(std::shared_ptr<IShutdown> shutdown)
{
    // A null argument brings back the system shutdown, so the slot is never left empty.
    ShutdownSlot() = shutdown ? std::move(shutdown) : std::make_shared<TSystemShutdown>();
}

// Linux names are case-sensitive: each pattern is offered in both cases.
QStringList OpenDialogFilters()
{
    QStringList filters;
    for (const TFilter& f : kFilters) {
        QStringList patterns;
        // SkipEmptyParts drops the empty piece after a trailing ';', as in the two long lists.
        for (const QString& p : QString::fromLatin1(f.Patterns).split(u';', Qt::SkipEmptyParts)) {
            // "*.*" becomes "*", because a Linux file name need not contain a dot.
            if (p == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            // Lower case comes first, and repeats are skipped. For example "*.AVI" gives "*.avi
            // *.AVI", and the second "*.OGG" in the audio list adds nothing.
            for (const QString& v : {p.toLower(), p.toUpper()})
                if (!patterns.contains(v)) patterns << v;
        }
        // Gives, for example, "AVI files (*.avi) (*.avi *.AVI)". HideNameFilterDetails then hides
        // the trailing pattern part from the user.
        filters << QString::fromUtf8(f.Description) + " (" + patterns.join(u' ') + ")";
    }
    return filters;
}

QStringList TQtOpenFilesDialog::ChooseFiles(QWidget* parent)
{
    QFileDialog dialog(parent, QString::fromUtf8(kOpenDialogTitle));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The Qt-drawn dialog is needed for findChild to find its button box; a native dialog has no
    // such child, and the extra button would be missing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(OpenDialogFilters());
    // Files are chosen with "Open"; a folder (its media files) with this
    // button: the folders selected, or else the folder shown.
    QStringList folders;
    // When no button box is found, the dialog works with "Open" alone.
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* addFolder = box->addButton(QString::fromUtf8(kBtnAddFolder), QDialogButtonBox::ActionRole);
        addFolder->setObjectName(QStringLiteral("btnAddFolder"));
        // folders is captured by reference and stays alive because exec() blocks until the dialog
        // ends.
        QObject::connect(addFolder, &QPushButton::clicked, &dialog, [&dialog, &folders] {
            for (const QString& path : dialog.selectedFiles())
                if (QFileInfo(path).isDir()) folders << path;
            // With no folder selected, the folder being shown is taken, so the button always
            // yields at least one path.
            if (folders.isEmpty()) folders << dialog.directory().absolutePath();
            // Ends the dialog as accepted, so exec() below returns Accepted with folders filled
            // in.
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    // A non-empty folders list means "Add Folder" ended the dialog, so the folders replace the
    // selected files.
    return folders.isEmpty() ? dialog.selectedFiles() : folders;
}

std::shared_ptr<IOpenFilesDialog> OpenFilesDialog() { return DialogSlot(); }
void SetOpenFilesDialog(std::shared_ptr<IOpenFilesDialog> dialog)
{
    // A null argument restores the Qt dialog.
    DialogSlot() = dialog ? std::move(dialog) : std::make_shared<TQtOpenFilesDialog>();
}

std::string ChooseFolder(QWidget* parent, const std::string& startFolder)
{
    // An installed chooser receives only the parent, so startFolder is ignored in that case.
    if (ChooserSlot()) return ChooserSlot()(parent);
    // Created on first use and kept with the window that asked first.
    static QPointer<TfmDirectory> picker;
    // QPointer becomes null once the picker is destroyed, for example with its parent window, and
    // a new one is then made for the current caller.
    if (!picker) picker = new TfmDirectory(parent ? parent->window() : nullptr);
    return picker->Choose(startFolder);
}

void SetFolderChooser(TFolderChooser chooser) { ChooserSlot() = std::move(chooser); }

}  // namespace quorvia::ui
