// Access keys: within each window (its buttons, labelled fields, group
// boxes and menu bar) and within each menu, no letter is used twice, so
// that Alt and the letter acts instead of moving between controls.
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "jobs/JobList.h"
#include "ui/FormAbout.h"
#include "ui/FormCrop.h"
#include "ui/FormDirectory.h"
#include "ui/FormInfo.h"
#include "ui/FormMain.h"
#include "ui/FormPreference.h"
#include "ui/FormPreviewer.h"
#include "ui/FormProgress.h"
#include "ui/FormSettings.h"
#include "ui/FormTrim.h"
#include "ui/FormWatermark.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>

using namespace quorvia;
using namespace quorvia::test;

namespace {

// The letter after a single "&" ("&&" is a plain "&"), lower case; none: null.
QChar AccessKey(const QString& text)
{
    // The loop stops one short of the end, so a trailing lone "&" has no letter to mark and the
    // text counts as having no key; "Save &" gives null.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        // An escaped "&&" is stepped over as a pair, so in "A&&&B" the third "&" marks "B" and the
        // key is b.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Lower-cased so that "&File" and "&find" count as the same key, as Alt with either letter
        // case would pick both.
        return text[i + 1].toLower();
    }
    return {};
}

// "x: &Exit | E&xport" for every letter given to more than one text.
std::vector<std::string> Repeats(const std::vector<QString>& texts)
{
    // The map orders the letters, so a failing test reports the repeats in a stable order between
    // runs.
    std::map<QChar, QStringList> byKey;
    for (const QString& t : texts) {
        const QChar key = AccessKey(t);
        if (!key.isNull()) byKey[key] << t;
    }
    std::vector<std::string> out;
    for (const auto& [key, list] : byKey)
        if (list.size() > 1) out.push_back((QString(key) + ": " + list.join(" | ")).toStdString());
    return out;
}

// isVisibleTo judges each control against the window itself, so hidden controls are left out even
// though the window was never shown.
std::vector<QString> WindowTexts(QWidget* window)
{
    std::vector<QString> texts;
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window)) texts.push_back(b->text());
    for (auto* l : window->findChildren<QLabel*>())
        if (l->buddy() && l->isVisibleTo(window)) texts.push_back(l->text());
    // Only checkable group boxes are counted.
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->isCheckable() && g->isVisibleTo(window)) texts.push_back(g->title());
    for (auto* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->isVisible()) texts.push_back(a->text());
    return texts;
}

class AccessKeyTest : public UiTest {};

TEST_F(AccessKeyTest, NoWindowOrMenuGivesALetterTwice)
{
    // The main window is built but never shown.
    ui::TfrmMain main;
    TJobList jobs;
    std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> windows;
    windows.emplace_back("preferences", std::make_unique<ui::TfrmPreference>());
    windows.emplace_back("settings", std::make_unique<ui::TfrmSettings>(settingsFile, [] {}));
    windows.emplace_back("about", std::make_unique<ui::TfrmAbout>());
    windows.emplace_back("file information", std::make_unique<ui::TfrmInfo>());
    windows.emplace_back("crop", std::make_unique<ui::TfrmCrop>(jobs));
    windows.emplace_back("trim", std::make_unique<ui::TfrmTrim>(jobs));
    windows.emplace_back("effects and watermark", std::make_unique<ui::TfrmWaterMark>(jobs));
    windows.emplace_back("folder picker", std::make_unique<ui::TfmDirectory>());
    windows.emplace_back("progress", std::make_unique<ui::TfrmProgress>());
    windows.emplace_back("previewer", std::make_unique<ui::TfrmPreviewer>());

    // An empty list is expected; on failure the repeats and the window's name are printed.
    EXPECT_EQ(Repeats(WindowTexts(&main)), std::vector<std::string>{}) << "main window";
    for (const auto& [name, window] : windows)
        EXPECT_EQ(Repeats(WindowTexts(window.get())), std::vector<std::string>{}) << name;
    int menus = 0;
    // Each menu is checked on its own, since a letter need only be unique within one menu;
    // separators carry no key.
    for (QMenu* menu : main.findChildren<QMenu*>()) {
        std::vector<QString> texts;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator()) texts.push_back(a->text());
        EXPECT_EQ(Repeats(texts), std::vector<std::string>{}) << menu->objectName().toStdString();
        ++menus;
    }
    // At least five menus must have been found, so the loop cannot pass just because the search
    // found none.
    EXPECT_GE(menus, 5);
}

}  // namespace
