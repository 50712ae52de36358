#pragma once
// Driving the main window through a conversion: sources copied from the
// fixtures, the profile picked in the catalogue list, rows checked with the
// mouse, and waits that keep the event loop running.
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "support/Fixtures.h"
#include "ui/FormMain.h"
#include "ui/JobListView.h"
#include "ui/ProfilePicker.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>

namespace quorvia::test {

class ConversionTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        out = dir.file("out");
        TIniFile(settingsFile).WriteString("settings", "OutPutDir", out);
    }

    // A copy of the 2-second fixture under a name of its own.
    std::string Source(const std::string& name) const
    {
        const std::string path = dir.file(name);
        std::filesystem::copy_file(FixturePath(Fixture::Mp4), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // A longer clip (the run must still be going when the test acts).
    std::string LongSource(const std::string& name, int seconds) const
    {
        const std::string path = dir.file(name);
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=" +
                                std::to_string(seconds) + " -f lavfi -i sine=duration=" + std::to_string(seconds) +
                                " -c:v mpeg4 -q:v 5 -c:a aac " + ShellQuote(path);
        EXPECT_EQ(RunCommand(cmd), 0);
        return path;
    }

    static void PickProfile(ui::TfrmMain& w, const std::string& category, const std::string& entry)
    {
        test::PickProfile(w.Picker(), category, entry);
    }

    // A click on a row's check box.
    static void ClickCheckBox(ui::TfrmMain& w, int row)
    {
        ui::TJobListView* view = w.JobList();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ui::TJobListDelegate::CheckRect(cell).center());
    }

    static bool WaitRunOver(ui::TfrmMain& w, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return !w.Driver()->Running(); }, ms);
    }

    static QJsonObject StreamOf(const QJsonObject& probe, const char* type)
    {
        for (const auto& s : probe["streams"].toArray())
            if (s.toObject()["codec_type"].toString() == QLatin1String(type)) return s.toObject();
        return {};
    }

    static double Duration(const QJsonObject& probe) { return probe["format"].toObject()["duration"].toString().toDouble(); }

    std::string out;
};

}  // namespace quorvia::test
